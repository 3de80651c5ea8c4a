/*
 * Turns label markup into a flat list of tags and converts colours to and from text. Scan walks
 * the text once, finds a bracketed body, narrows it to ASCII and tries each tag form in turn; the
 * small parsers report bad input as an empty optional, which leaves the tag as plain text. A stack
 * of open kinds, local to each call, decides which closers count and how deep tags may nest.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace engine {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One char comes out per UTF-16 unit. Units outside ASCII become 0x7f, which matches no tag name,
// digit or colour name, so they cannot pass for markup by losing their high bits.
std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
    return out;
}

std::optional<float> Number(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Outer spaces are gone by now and one matching pair of quotes is dropped; spaces inside the
    // quotes remain and make the parse fail.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole string, so "12px" is refused, as are infinity and NaN,
    // which from_chars can accept.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The value of `name=` among space-separated attributes.
std::optional<std::string_view> Attribute(std::string_view attrs, std::string_view name) {
    // A key runs up to the next '=', so in "foo size=20" the key is "foo size" and a search for
    // "size" finds nothing. A value ends at the first space, even inside quotes, and the first
    // matching key wins.
    size_t i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() && attrs[i] == ' ') ++i;
        size_t eq = attrs.find('=', i);
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = attrs.substr(i, eq - i);
        size_t end = attrs.find(' ', eq + 1);
        if (end == std::string_view::npos) end = attrs.size();
        if (key == name) return attrs.substr(eq + 1, end - eq - 1);
        i = end;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    if (s.empty()) return std::nullopt;
    if (s[0] == '#') {
        s.remove_prefix(1);
        // All digits are checked before the lambdas below do arithmetic with them, as Hex gives -1
        // for anything else.
        for (char c : s)
            if (Hex(c) < 0) return std::nullopt;
        auto byte = [&](size_t i) { return (Hex(s[i]) * 16 + Hex(s[i + 1])) / 255.0f; };
        // Times 17 doubles the digit: "a" is 10 * 17 = 170, the same as "aa".
        auto nib = [&](size_t i) { return Hex(s[i]) * 17 / 255.0f; };
        switch (s.size()) {
            case 3:
                return Color{nib(0), nib(1), nib(2), 1};
            case 4:
                return Color{nib(0), nib(1), nib(2), nib(3)};
            case 6:
                return Color{byte(0), byte(2), byte(4), 1};
            case 8:
                return Color{byte(0), byte(2), byte(4), byte(6)};
            default:
                return std::nullopt;
        }
    }
    std::string name;
    for (char c : s) name.push_back(Lower(c));
    struct Named {
        const char* name;
        uint32_t rgba;
    };
    static constexpr Named kNames[] = {
        {"red", 0xff0000ff},      {"cyan", 0x00ffffff},      {"blue", 0x0000ffff},
        {"darkblue", 0x0000a0ff}, {"lightblue", 0xadd8e6ff}, {"purple", 0x800080ff},
        {"yellow", 0xffff00ff},   {"lime", 0x00ff00ff},      {"fuchsia", 0xff00ffff},
        {"white", 0xffffffff},    {"silver", 0xc0c0c0ff},    {"grey", 0x808080ff},
        {"gray", 0x808080ff},     {"black", 0x000000ff},     {"orange", 0xffa500ff},
        {"brown", 0xa52a2aff},    {"maroon", 0x800000ff},    {"green", 0x008000ff},
        {"olive", 0x808000ff},    {"navy", 0x000080ff},      {"teal", 0x008080ff},
        {"aqua", 0x00ffffff},     {"magenta", 0xff00ffff},
    };
    for (const auto& n : kNames) {
        if (name == n.name) {
            // Red sits in the top byte and alpha in the lowest.
            return Color{((n.rgba >> 24) & 0xFF) / 255.0f, ((n.rgba >> 16) & 0xFF) / 255.0f,
                         ((n.rgba >> 8) & 0xFF) / 255.0f, (n.rgba & 0xFF) / 255.0f};
        }
    }
    return std::nullopt;
}

std::optional<Color> ParseHtmlColor(std::u16string_view s) {
    return ParseHtmlColor(Narrow(s));
}

std::string ToHtmlStringRGB(Color c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const Color32 b = Color32::From(c);
    std::string out;
    for (uint8_t v : {b.r, b.g, b.b}) {
        out.push_back(kDigits[v >> 4]);
        out.push_back(kDigits[v & 15]);
    }
    return out;
}

std::vector<RichTag> RichText::Scan(std::u16string_view text) {
    std::vector<RichTag> tags;
    // Kinds opened and not yet closed, innermost last.
    std::vector<RichTag::Kind> open;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[i] != u'<') continue;
        // The limit counts both brackets, so the closing one may be at most 255 units after the
        // opening one.
        const int limit = std::min(n, i + kMaxTagLength);
        int close = -1;
        for (int k = i + 1; k < limit; ++k) {
            // A second '<' ends the attempt, and the outer loop then tries that one: in "a<b<i>"
            // the "<b" is text and "<i>" is a tag.
            if (text[k] == u'<') break;
            if (text[k] == u'>') {
                close = k;
                break;
            }
        }
        if (close < 0) continue;
        const std::string body = Narrow(text.substr(i + 1, close - i - 1));
        RichTag tag{};
        tag.start = i;
        tag.length = close - i + 1;
        bool ok = false;
        if (!body.empty() && body[0] == '/') {
            tag.closing = true;
            const std::string_view name = std::string_view(body).substr(1);
            static constexpr std::pair<std::string_view, RichTag::Kind> kClosers[] = {
                {"b", RichTag::Kind::Bold},
                {"i", RichTag::Kind::Italic},
                {"size", RichTag::Kind::Size},
                {"color", RichTag::Kind::Color},
                {"material", RichTag::Kind::Material}};
            // Names are compared exactly, so "</B>" is text. Quad is absent from the table because
            // it is never pushed on the stack.
            for (const auto& [nm, kind] : kClosers) {
                if (name != nm) continue;
                auto it = std::find(open.rbegin(), open.rend(), kind);
                if (it != open.rend()) {
                    // Closes the innermost match and drops what was opened after it: after
                    // "<b><i></b>" the stack is empty, so a later "</i>" is text.
                    open.erase(std::next(it).base(), open.end());
                    tag.kind = kind;
                    ok = true;
                }
                break;
            }
        } else if (body == "b" || body == "i") {
            tag.kind = body == "b" ? RichTag::Kind::Bold : RichTag::Kind::Italic;
            ok = true;
        } else if (body.rfind("size=", 0) == 0) {
            if (auto v = Number(std::string_view(body).substr(5)); v && *v >= 0) {
                tag.kind = RichTag::Kind::Size;
                tag.size = std::min(*v, kMaxSize);
                ok = true;
            }
        } else if (body.rfind("color=", 0) == 0) {
            if (auto c = ParseHtmlColor(std::string_view(body).substr(6))) {
                tag.kind = RichTag::Kind::Color;
                tag.color = *c;
                ok = true;
            }
        } else if (body.rfind("material=", 0) == 0) {
            // The number only has to parse; its value is not kept in the tag.
            if (Number(std::string_view(body).substr(9))) {
                tag.kind = RichTag::Kind::Material;
                ok = true;
            }
        } else if (body.rfind("quad", 0) == 0 && (body.size() == 4 || body[4] == ' ')) {
            std::string_view attrs = std::string_view(body).substr(4);
            if (!attrs.empty() && attrs.back() == '/') attrs.remove_suffix(1);
            tag.kind = RichTag::Kind::Quad;
            // Size 0 stays when no size attribute is given.
            tag.size = 0;
            tag.width = 1;
            ok = true;
            if (auto s = Attribute(attrs, "size")) {
                auto v = Number(*s);
                ok = v && *v >= 0;
                if (ok) tag.size = std::min(*v, kMaxSize);
            }
            // Width is read only if size was fine; one bad value turns the whole tag into text.
            if (auto w = Attribute(attrs, "width"); ok && w) {
                auto v = Number(*w);
                ok = v && *v >= 0;
                if (ok) tag.width = std::min(*v, kMaxQuadWidth);
            }
        }
        if (!ok) continue;
        if (!tag.closing && tag.kind != RichTag::Kind::Quad) {
            // An opener beyond the depth limit is neither recorded nor skipped over, so its
            // characters stay in the text.
            if (static_cast<int>(open.size()) >= kMaxDepth) continue;
            open.push_back(tag.kind);
        }
        tags.push_back(tag);
        // Resumes after the '>' once the loop steps on; rejected tags skip this, and the scan goes
        // on one unit after their '<'.
        i = close;
    }
    // Tags left open still style the rest of the text, as the label draws them.
    return tags;
}

}  // namespace engine
