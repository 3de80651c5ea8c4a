// Names from packages, lists and URLs: which ones may become files below a folder.

#include <gtest/gtest.h>

#include "client/content/packages/safe_path.h"

namespace corva::packages {
namespace {

// Holds the two path helpers to exact strings. A table of names goes through ResolveInside against
// the folder "/t/", which returns either the joined path or an empty result with a reason. The
// second test takes names from AcquireTempPath and hands them back, since a name counts as taken
// until it is released.
TEST(SafePath, NamesResolveInsideOrAreRefused) {
    struct Case {
        const char* name;
        const char* expected;  // null: refused
    };
    const Case cases[] = {
        {"Lua/main.lua", "/t/Lua/main.lua"},
        {"/Lua/main.lua", "/t/Lua/main.lua"},  // the packer's leading "/"
        {"a//b.txt", "/t/a//b.txt"},
        {"./a.txt", "/t/./a.txt"},
        {"dir/", "/t/dir/"},
        {"名字/文件.txt", "/t/名字/文件.txt"},
        {"..a/b..", "/t/..a/b.."},
        {"../x", nullptr},
        {"a/../../x", nullptr},
        {"a/..", nullptr},
        {"//etc/passwd", nullptr},
        {"C:/Windows/x", nullptr},
        {"c:x", nullptr},
        {"a/b:c", nullptr},
        {"..\\x", nullptr},
        {"", nullptr},
        {"/", nullptr},
    };
    for (const auto& c : cases) {
        std::string why;
        auto got = ResolveInside("/t/", c.name, &why);
        if (c.expected) {
            ASSERT_TRUE(got) << c.name << ": " << why;
            EXPECT_EQ(*got, c.expected) << c.name;
        } else {
            EXPECT_FALSE(got) << c.name << " resolved to " << got.value_or("");
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
    // The explicit length keeps all ten characters. Passed as a plain C string, the name would end
    // at the zero byte and be tested as the harmless "a".
    EXPECT_FALSE(ResolveInside("/t/", std::string_view("a\0/../../x", 10)));
}

TEST(SafePath, TemporaryNamesAreNeverShared) {
    const std::string a = AcquireTempPath("/t/file.qmztmp");
    const std::string b = AcquireTempPath("/t/file.qmztmp");
    EXPECT_EQ(a, "/t/file.qmztmp");
    EXPECT_NE(a, b);
    ReleaseTempPath(a);
    // The plain name is free again as soon as its holder releases it, even though b is still held.
    EXPECT_EQ(AcquireTempPath("/t/file.qmztmp"), a);
    ReleaseTempPath(a);
    ReleaseTempPath(b);
}

}  // namespace
}  // namespace corva::packages
