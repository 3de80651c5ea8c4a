/*
 * Builds one log line from a text and optional arguments and passes it to the engine log.
 * GetOutPut puts the time in front and runs Format only when an argument list is present, even an
 * empty one. Format copies the text and offers each unescaped opening brace to FormatItem, which
 * writes either a whole item or nothing, so a bad placeholder appears as typed. Script calls first
 * turn their values into strings with ArgTexts and wrap them with ListOf.
 */
#include "client/core/bh_log.h"

#include "client/core/debug_clock.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva::BrightHarborFramework {

namespace {

// Keeps the last two decimal digits with a leading zero, so 7 gives "07" and 124 gives "24". The
// value must not be negative, or the characters fall below '0'.
void Append2(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// A plain range test: std::isdigit follows the C locale and is undefined for negative char values,
// which UTF-8 bytes can be.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One "{index[,alignment][:format]}" item starting at text[pos] == '{'. Returns the length
// consumed, or 0 when the item is malformed or names a missing argument (written as is).
size_t FormatItem(std::string_view text, size_t pos, std::span<const std::string> args,
                  std::string& out) {
    size_t i = pos + 1;
    size_t index = 0;
    const size_t digitsStart = i;
    // Nine digits at most keep the index from overflowing. A tenth digit is left unread and then
    // fails the test for the closing brace.
    while (i < text.size() && IsDigit(text[i]) && i - digitsStart < 9)
        index = index * 10 + (text[i++] - '0');
    if (i == digitsStart || i >= text.size()) return 0;
    long width = 0;
    bool left = false;
    if (text[i] == ',') {
        ++i;
        // A minus puts the padding after the text: with "ab", "{0,-5}" gives "ab" and three
        // spaces, and "{0,5}" gives three spaces and "ab".
        if (i < text.size() && text[i] == '-') left = true, ++i;
        const size_t widthStart = i;
        // Four digits limit the padding to 9999 characters; a fifth makes the item malformed.
        while (i < text.size() && IsDigit(text[i]) && i - widthStart < 4)
            width = width * 10 + (text[i++] - '0');
        if (i == widthStart) return 0;
    }
    // The skip also stops at an opening brace, so in "{0:{1}" the first item is refused and "{1}"
    // still gets its own turn.
    if (i < text.size() && text[i] == ':') {
        // Arguments arrive as text already, so a format string has nothing to apply to.
        while (i < text.size() && text[i] != '}' && text[i] != '{') ++i;
    }
    if (i >= text.size() || text[i] != '}') return 0;
    // The last test that can refuse the item. Nothing has been appended up to here, which lets
    // Format write the brace itself without leaving half an item behind.
    if (index >= args.size()) return 0;
    const std::string& arg = args[index];
    // The width counts bytes, so text with multi-byte characters gets less padding than its
    // visible length suggests. An argument longer than the width is kept whole.
    const size_t pad = arg.size() < static_cast<size_t>(width) ? width - arg.size() : 0;
    if (!left) out.append(pad, ' ');
    out += arg;
    if (left) out.append(pad, ' ');
    // Counts both braces: "{0}" at position 4 ends with i at 6 and returns 3.
    return i - pos + 1;
}

std::string Format(std::string_view text, std::span<const std::string> args) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Tested before the item, so a doubled brace escapes it: "{{0}}" comes out as "{0}".
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out.push_back(c);
            i += 2;
        } else if (c == '{') {
            if (size_t used = FormatItem(text, i, args, out)) {
                i += used;
            } else {
                // Only the brace is copied and scanning goes on right behind it, so "{x {0}" with
                // the argument "a" gives "{x a".
                out.push_back(c);
                ++i;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// The text an argument from a script is formatted with.
std::string ArgText(lua_State* L, const lua::Value& v) {
    // Nil becomes empty text. Tables, functions and other types without a case here show their Lua
    // type name instead of their content.
    switch (v.Type()) {
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return v.As<bool>().value_or(false) ? "True" : "False";
        case LUA_TSTRING:
        case LUA_TNUMBER:
            return v.As<std::string>().value_or(std::string());
        default:
            return lua_typename(L, v.Type());
    }
}

// The arguments after the text as an argument list; none given is no list.
std::vector<std::string> ArgTexts(lua_State* L, const lua::Values& rest) {
    std::vector<std::string> out;
    out.reserve(rest.size());
    for (const lua::Value& v : rest) out.push_back(ArgText(L, v));
    return out;
}

// The span only points into `texts`, so the caller must keep that vector alive until the log call
// returns; the bindings hold it in a local for this reason.
BHArgs ListOf(const lua::Values& rest, const std::vector<std::string>& texts) {
    if (rest.empty()) return std::nullopt;
    return std::span<const std::string>(texts);
}

}  // namespace

std::string BHLog::GetTime() {
    // One reading supplies all the fields, so the date and time cannot straddle a change of second
    // or day.
    const LocalDateTime t = LocalClock::Now();
    std::string out;
    out.reserve(19);
    Append2(out, t.month);
    out.push_back('/');
    Append2(out, t.day);
    out.push_back('/');
    // Append2 writes two digits, so the year goes out in halves: 2024 as 20 and then 24.
    Append2(out, (t.year / 100) % 100);
    Append2(out, t.year % 100);
    out.push_back(' ');
    Append2(out, t.hour);
    out.push_back(':');
    Append2(out, t.minute);
    out.push_back(':');
    Append2(out, t.second);
    return out;
}

std::string BHLog::GetOutPut(std::string_view str, BHArgs param) {
    std::string out = "[" + GetTime() + "] :";
    // The two branches differ even without placeholders: with a list "{{" shrinks to "{", without
    // one it stays "{{".
    if (param)
        out += Format(str, *param);
    else
        out += str;
    return out;
}

void BHLog::Debug(std::string_view msg) {
    engine::Log::Info(msg);
}
void BHLog::Debug(std::string_view msg, BHArgs param) {
    engine::Log::Info(GetOutPut(msg, param));
}
// The line is built only when it will be printed, so a switched-off call skips the clock and the
// formatting.
void BHLog::Debug(bool print, std::string_view text, BHArgs param) const {
    if (print) engine::Log::Info(GetOutPut(text, param));
}
void BHLog::Warning(std::string_view message) {
    engine::Log::Warning(GetOutPut(message, std::nullopt));
}
void BHLog::Warning(std::string_view text, BHArgs par) {
    engine::Log::Warning(GetOutPut(text, par));
}
void BHLog::Error(std::string_view message) {
    engine::Log::Error(message);
}
void BHLog::Error(std::string_view text, BHArgs par) {
    engine::Log::Error(GetOutPut(text, par));
}
void BHLog::LogAssert(bool val, std::string_view text, BHArgs par) {
    if (!val) engine::Log::Error(GetOutPut(text, par));
}

void BHLog::Bind(lua::Module& m) {
    lua::Class<BHLog>(m, "BrightHarborFramework.BHLog")
        .Ctor<>()
        .Static("Debug",
                [](lua_State* L, std::string_view msg, lua::Values rest) {
                    // No arguments selects the bare overload, which leaves out the time prefix.
                    if (rest.empty()) return Debug(msg);
                    const auto texts = ArgTexts(L, rest);
                    Debug(msg, ListOf(rest, texts));
                })
        .Method("Debug",
                [](const BHLog& self, lua_State* L, bool print, std::string_view text,
                   lua::Values rest) {
                    const auto texts = ArgTexts(L, rest);
                    self.Debug(print, text, ListOf(rest, texts));
                })
        .Static("Warning",
                [](lua_State* L, std::string_view text, lua::Values rest) {
                    // Needs no branch for missing arguments: ListOf then gives no list, and the
                    // line gets the same prefix as the one-argument form.
                    const auto texts = ArgTexts(L, rest);
                    Warning(text, ListOf(rest, texts));
                })
        .Static("Error",
                [](lua_State* L, std::string_view text, lua::Values rest) {
                    if (rest.empty()) return Error(text);
                    const auto texts = ArgTexts(L, rest);
                    Error(text, ListOf(rest, texts));
                })
        .Static("LogAssert", [](lua_State* L, bool val, std::string_view text, lua::Values rest) {
            // The arguments are turned into text even when the assertion holds; only the line
            // itself depends on `val`.
            const auto texts = ArgTexts(L, rest);
            LogAssert(val, text, ListOf(rest, texts));
        });
}

}  // namespace corva::BrightHarborFramework
