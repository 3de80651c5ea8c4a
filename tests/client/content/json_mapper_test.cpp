// Records to and from JSON text by field name.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json_mapper.h"

namespace {

// A nested record for the list in Outer. JsonFields pairs each key with a member pointer, and the
// mapper reads and writes members through that tuple, so a member left out of it would not travel.
struct Inner {
    std::string name;
    int64_t size = 0;
    static auto JsonFields() {
        return std::make_tuple(corva::json::Field("name", &Inner::name),
                               corva::json::Field("size", &Inner::size));
    }
};

struct Outer {
    // The non-empty and non-zero defaults, here and in count, let a test tell a key that was
    // skipped from one that was read as empty or zero.
    std::string title = "untitled";
    bool flag = false;
    int count = 7;
    uint8_t small = 0;
    float ratio = 0;
    std::optional<int> maybe;
    std::vector<Inner> items;
    std::vector<std::string> tags;
    std::map<std::string, int> scores;
    static auto JsonFields() {
        using corva::json::Field;
        return std::make_tuple(Field("title", &Outer::title), Field("flag", &Outer::flag),
                               Field("count", &Outer::count), Field("small", &Outer::small),
                               Field("ratio", &Outer::ratio), Field("maybe", &Outer::maybe),
                               Field("items", &Outer::items), Field("tags", &Outer::tags),
                               Field("scores", &Outer::scores));
    }
};

TEST(JsonMapper, RoundTripKeepsEveryField) {
    Outer a;
    a.title = "héllo \"q\"";
    a.flag = true;
    a.count = -3;
    // 200 fits an unsigned byte but not a signed one, so reading it back through a signed 8-bit
    // type would give -56.
    a.small = 200;
    a.ratio = 0.5f;
    a.maybe = 4;
    // 5'000'000'000 is beyond 32 bits, so a size narrowed to int on the way would not survive.
    a.items = {{"x", 5'000'000'000LL}, {"y", -1}};
    a.tags = {"a", ""};
    a.scores = {{"k", 1}};
    const std::string text = corva::json::ToJson(a);
    Outer b = corva::json::FromJson<Outer>(text);
    EXPECT_EQ(b.title, a.title);
    EXPECT_TRUE(b.flag);
    EXPECT_EQ(b.count, -3);
    EXPECT_EQ(b.small, 200);
    EXPECT_FLOAT_EQ(b.ratio, 0.5f);
    EXPECT_EQ(b.maybe, 4);
    // This must be an ASSERT, because the next line indexes the list.
    ASSERT_EQ(b.items.size(), 2u);
    EXPECT_EQ(b.items[0].size, 5'000'000'000LL);
    EXPECT_EQ(b.tags, a.tags);
    EXPECT_EQ(b.scores, a.scores);
    // Writing the copy again covers what is not compared one by one, such as the names in items
    // and the second entry. It also shows that the output is stable for equal records.
    EXPECT_EQ(corva::json::ToJson(b), text);
}

TEST(JsonMapper, LenientWhereTheModelAllows) {
    // BOM, unknown keys, nulls and missing keys keep defaults; the last duplicate wins.
    Outer o = corva::json::FromJson<Outer>(
        "\xEF\xBB\xBF{\"unknown\":[1,2],\"title\":null,\"count\":1,\"count\":2,\"maybe\":null}");
    // A null for a plain member leaves its default alone, while a null for the optional leaves it
    // empty.
    EXPECT_EQ(o.title, "untitled");
    EXPECT_EQ(o.count, 2);
    EXPECT_FALSE(o.maybe);
    EXPECT_TRUE(o.items.empty());
    // An integral float is an integer.
    EXPECT_EQ(corva::json::FromJson<Outer>("{\"count\":3.0}").count, 3);
}

TEST(JsonMapper, WrongValuesNameTheField) {
    // The error is only a fragment to search for, so the full message may say more. It starts with
    // the path to the failing value, with list positions counted from zero: the second item's name
    // is "items[1].name".
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"title\":5}", "title: expected string, got number"},
        {"{\"items\":[{\"name\":\"a\"},{\"name\":true}]}",
         "items[1].name: expected string, got boolean"},
        {"{\"count\":1.5}", "count: expected integer, got fraction"},
        {"{\"count\":3000000000}", "count: integer out of range"},
        {"{\"small\":-1}", "small: integer out of range"},
        {"{\"small\":256}", "small: integer out of range"},
        {"{\"items\":{}}", "items: expected array, got object"},
        {"{\"flag\":1}", "flag: expected boolean, got number"},
        {"{\"ratio\":1e300}", "ratio: number out of range"},
        {"[]", "(root): expected object, got array"},
        {"{\"title\":", "invalid JSON"},
        {"", "invalid JSON"},
        {"{\"title\":\"\xFF\"}", "invalid JSON"},
    };
    for (const Case& c : cases) {
        Outer o;
        // 99 is neither the default 7 nor a value in the cases, so both a partial write and a
        // reset to defaults would show up in the last check.
        o.count = 99;
        std::string error;
        EXPECT_FALSE(corva::json::TryFromJson(c.text, o, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
        EXPECT_EQ(o.count, 99) << "a failed read must leave the record untouched";
    }
    // FromJson reports failure by throwing, where TryFromJson returns false and fills the error
    // text.
    EXPECT_THROW(corva::json::FromJson<Outer>("nope"), corva::json::MapError);
}

TEST(JsonMapper, WritesNoNumbersJsonCannotHold) {
    Outer o;
    o.ratio = std::numeric_limits<float>::quiet_NaN();
    o.title = "bad \xFF byte";
    const std::string text = corva::json::ToJson(o);
    EXPECT_NE(text.find("\"ratio\":null"), std::string::npos);
    // A lone 0xFF byte is never valid UTF-8, so the writer puts U+FFFD (EF BF BD) in its place and
    // the output stays valid. The reader is stricter and rejects the same byte as invalid JSON.
    EXPECT_NE(text.find("bad \xEF\xBF\xBD byte"), std::string::npos);
}

}  // namespace
