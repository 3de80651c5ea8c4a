// The framework logger's levels and prefixes, its {n} formatting (which never throws on
// script text), and the inspector attributes' extension rule and constructor look-up.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "client/core/bh_log.h"
#include "client/core/debug_clock.h"
#include "client/core/inspector_attributes.h"
#include "engine/core/log.h"

namespace corva {
namespace {

using BrightHarborFramework::BHArgs;
using BrightHarborFramework::BHLog;
using engine::LogType;

// Compares complete log lines with expected text, then builds inspector attributes and reads their
// fields back. Exact comparison works because the BHLog fixture replaces the local clock with a
// fixed reading, and this prefix is that reading as the logger prints it, so the two must change
// together. The fixture's capture collects the entries, which the tests read by level. The
// attribute tests need no clock; the one that checks log output opens a capture of its own.
constexpr const char* kPrefix = "[07/01/2024 09:05:03] :";

class BHLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleOutput(false);
        // Single digits show the zero padding: 7, 1, 9, 5 and 3 become 07, 01, 09, 05 and 03. The
        // last field, 42, does not appear in the output.
        LocalClock::SetSource([] { return LocalDateTime{2024, 7, 1, 9, 5, 3, 42}; });
    }
    // The clock source is static, so leaving it set would give later tests the fixed time.
    void TearDown() override { LocalClock::SetSource(nullptr); }
    // The result only views the vector's strings, so the vector must outlive the logging call. A
    // temporary passed within the same full expression, as in Args({}), lives long enough.
    static BHArgs Args(const std::vector<std::string>& v) {
        return std::span<const std::string>(v);
    }
    engine::LogCapture log;
};

TEST_F(BHLogTest, GetTimeIsMonthDayYearWithZeroPadding) {
    EXPECT_EQ(BHLog::GetTime(), "07/01/2024 09:05:03");
    // A year below 1000 is padded to four digits, which keeps the text at a constant width.
    LocalClock::SetSource([] { return LocalDateTime{987, 12, 31, 23, 59, 9, 999}; });
    EXPECT_EQ(BHLog::GetTime(), "12/31/0987 23:59:09");
}

TEST_F(BHLogTest, FormatTable) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    // Doubled braces are read first, so "{{{0}}}" is a literal brace, the placeholder and a
    // literal brace. A width of 3 pads on the left and -3 pads on the right. Arguments are already
    // strings, so a number format such as F2 leaves "1.5" unchanged.
    const Case cases[] = {
        {"{0}-{1}", {"a", "b"}, "a-b"},
        {"{1}{0}{1}", {"x", "y"}, "yxy"},
        {"{{x}}", {}, "{x}"},
        {"{{{0}}}", {"v"}, "{v}"},
        {"no braces", {}, "no braces"},
        {"{0,3}|{0,-3}|", {"7"}, "  7|7  |"},
        {"{0:F2}", {"1.5"}, "1.5"},
        // Malformed or missing placeholders stay as written.
        {"{", {"a"}, "{"},
        {"{5}", {"a"}, "{5}"},
        {"{0", {"a"}, "{0"},
        {"{x}", {"a"}, "{x}"},
        {"{}", {"a"}, "{}"},
        {"}", {}, "}"},
        {"{\"k\":{0}}", {"1"}, "{\"k\":1}"},
    };
    // GetOutPut puts the time prefix before the text in every row, malformed ones included, and
    // the source text is printed when a row fails.
    for (const Case& c : cases) {
        EXPECT_EQ(BHLog::GetOutPut(c.text, Args(c.args)), std::string(kPrefix) + c.expected)
            << c.text;
    }
    // Without a list the text is not formatted; an empty list formats.
    EXPECT_EQ(BHLog::GetOutPut("{{0}}", std::nullopt), std::string(kPrefix) + "{{0}}");
    EXPECT_EQ(BHLog::GetOutPut("{{0}}", Args({})), std::string(kPrefix) + "{0}");
}

TEST_F(BHLogTest, LevelsAndPrefixes) {
    const std::vector<std::string> one{"1"};
    // With the text alone, Debug writes it raw, without prefix or formatting. Passing std::nullopt
    // adds the prefix but still leaves {0} as it is.
    BHLog::Debug("bare {0}");
    BHLog::Debug("fmt {0}", Args(one));
    BHLog::Debug("missing {0}", std::nullopt);
    // The leading flag of this overload decides whether the line is written at all.
    BHLog().Debug(true, "inst {0}", Args(one));
    BHLog().Debug(false, "not printed", Args(one));
    BHLog::Warning("warn {0}");
    BHLog::Warning("warn {0}", Args(one));
    // Text alone is raw for Error as it is for Debug, but Warning adds the prefix even then.
    BHLog::Error("err {0}");
    BHLog::Error("err {0}", Args(one));
    // A condition that holds writes nothing; one that fails is logged at Error level and execution
    // goes on.
    BHLog::LogAssert(true, "holds", Args(one));
    BHLog::LogAssert(false, "failed {0}", Args(one));

    const std::string p = kPrefix;
    // Whole lists are compared, so a stray "not printed" or "holds" line would fail the test as
    // surely as a missing one.
    EXPECT_EQ(log.Messages(LogType::Log),
              (std::vector<std::string>{"bare {0}", p + "fmt 1", p + "missing {0}", p + "inst 1"}));
    EXPECT_EQ(log.Messages(LogType::Warning),
              (std::vector<std::string>{p + "warn {0}", p + "warn 1"}));
    EXPECT_EQ(log.Messages(LogType::Error),
              (std::vector<std::string>{"err {0}", p + "err 1", p + "failed 1"}));
}

TEST_F(BHLogTest, CallableFromAnyThread) {
    std::thread t([] { BHLog::Warning("from a worker"); });
    // Joining before the read makes sure the worker's line has been captured.
    t.join();
    EXPECT_EQ(log.Messages(LogType::Warning),
              (std::vector<std::string>{std::string(kPrefix) + "from a worker"}));
}

// ---- inspector attributes ----

using namespace Qz::CustomAttributes;

TEST(InspectorAttributesTest, AssetExtensionsAreDottedLowerCase) {
    struct Case {
        const char* ext;
        std::optional<std::string> expected;
    };
    // A missing dot is added, an existing one is not doubled, and a lone dot stays. Empty text
    // gives no extension at all rather than ".".
    const Case cases[] = {
        {"Txt", ".txt"}, {".PNG", ".png"}, {"png", ".png"}, {"", std::nullopt}, {".", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssetToFilePathAttribute("label", std::string_view(c.ext)).AssetExt, c.expected)
            << c.ext;
        AssetToFilePathAttribute withTips("label", "tips", std::string_view(c.ext));
        EXPECT_EQ(withTips.AssetExt, c.expected) << c.ext;
        EXPECT_EQ(withTips.Tooltips, "tips");
    }
    AssetToFilePathAttribute byType("label", "tips", std::type_index(typeid(int)));
    // Giving an asset type leaves the extension without a value, so a reader must check for one
    // before using it.
    EXPECT_FALSE(byType.AssetExt);
    EXPECT_EQ(byType.AssetType, std::type_index(typeid(int)));
}

TEST(InspectorAttributesTest, FieldsKeepTheirStartValues) {
    // Only the extensions are passed; the other fields checked here show their defaults.
    CustomAttributes::AssetPathAttribute path({".png"});
    EXPECT_EQ(path.ObjectType, std::type_index(typeid(engine::Object)));
    EXPECT_FALSE(path.AbsolutePath);
    EXPECT_TRUE(path.IncludeFileExtension);
    EXPECT_EQ(path.Extensions, (std::vector<std::string>{".png"}));

    PairedPropertyAttribute paired("left", "right");
    EXPECT_EQ(paired.LeftField, "left");
    // A label that is not given is empty text, not a missing value.
    EXPECT_EQ(paired.Label, "");
    IntPopupAttribute popup("l", {"a", "b"}, {1, 2});
    EXPECT_EQ(popup.Label, "l");
    EXPECT_EQ(popup.OptionValues, (std::vector<int>{1, 2}));
    EnumLabelAttribute header("head");
    EXPECT_EQ(header.header, "head");
}

TEST(InspectorAttributesTest, SubDrawerBuildsItsSecondAttributeByArgumentTypes) {
    engine::Log::SetConsoleOutput(false);
    engine::LogCapture log;

    // The constructor is chosen by the types held in the std::any values, so they must hold
    // std::string; a bare literal would be stored as const char*.
    SubDrawerAttribute labelled(typeid(CustomLabelAttribute),
                                {std::any(std::string("L")), std::any(std::string("T"))});
    auto* label = dynamic_cast<CustomLabelAttribute*>(labelled.SecondAttribute.get());
    // The cast gives null for a wrong type, so this must stop the test before the fields are read.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Label, "L");
    EXPECT_EQ(label->Tooltips, "T");

    SubDrawerAttribute none(typeid(ArrayAttribute), {});
    EXPECT_NE(dynamic_cast<ArrayAttribute*>(none.SecondAttribute.get()), nullptr);

    // Two strings again, but for this type the second is the extension, so "PNG" goes through the
    // same dotting and lower-casing.
    SubDrawerAttribute ext(typeid(AssetToFilePathAttribute),
                           {std::any(std::string("L")), std::any(std::string("PNG"))});
    auto* file = dynamic_cast<AssetToFilePathAttribute*>(ext.SecondAttribute.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->AssetExt, ".png");
    // The three successful builds logged nothing, so the line expected below can only come from
    // the failed look-up.
    EXPECT_EQ(log.Count(LogType::Log), 0u);

    // No constructor takes an int: the info line, and no second attribute.
    SubDrawerAttribute wrong(typeid(CustomLabelAttribute), {std::any(5)});
    EXPECT_FALSE(wrong.SecondAttribute);
    EXPECT_EQ(log.Messages(LogType::Log), (std::vector<std::string>{"GetConstructor Error"}));

    // Not a property attribute at all: ignored without a line.
    SubDrawerAttribute other(typeid(CustomAttributes::AssetPathAttribute), {});
    EXPECT_FALSE(other.SecondAttribute);
    // Still the single line from the failed look-up before it.
    EXPECT_EQ(log.Count(LogType::Log), 1u);
}

}  // namespace
}  // namespace corva
