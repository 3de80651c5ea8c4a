// The package list and the packer: list fields by name, block cutting, names, the version
// stamp, refused runs, and packages that other zip readers accept.

#include <cstdlib>

#include "client/core/core_helper.h"
#include "packages_fixture.h"

namespace corva::testing {
namespace {

TEST(ZipFileListJson, KeysAreReadByNameWithDefaults) {
    auto list = ZipFileList::FromJson(
        R"({"zipFiles":["ZEV_1.obb","ZEV_2.obb"],"allSize":5000000000,"md5":"abc","extra":1})");
    EXPECT_EQ(list.zipFiles, (std::vector<std::string>{"ZEV_1.obb", "ZEV_2.obb"}));
    EXPECT_EQ(list.allSize, 5000000000LL);
    EXPECT_EQ(list.allCompressSize, 0);
    EXPECT_EQ(list.obbName, "");
    EXPECT_FALSE(list.shouldUpdateBaseRes);
    // The written copy carries every key, also the ones that were absent.
    const std::string json = list.ToJson();
    EXPECT_NE(json.find("\"shouldUpdateBaseRes\":false"), std::string::npos);
    EXPECT_EQ(ZipFileList::FromJson(json), list);
    EXPECT_EQ(ZipFileList::FromJson("\xEF\xBB\xBF{\"md5\":\"x\"}").md5, "x");

    // A size too big for its field (found by fuzzing) is a damaged list, not a wrapped number.
    for (const char* bad : {"", "{\"md5\":", "[1,2]", "{\"allSize\":\"many\"}", "null",
                            "{\"allCompressSize\":5.9e53}", "{\"allSize\":-1e300}"}) {
        std::string why;
        EXPECT_FALSE(ZipFileList::TryFromJson(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

class ZipPack : public PackagesTest {
  protected:
    std::string Out() const { return (root / "out").string() + "/"; }
    ZipFileList ReadList() const { return ZipFileList::FromJson(ReadFile(Out() + "zip.json")); }
};

TEST_F(ZipPack, NumberedPackagesAreCutAfterTheFileThatFillsTheBlock) {
    // Seven files of 10 KiB with a block of 25 KiB: the third file fills each block.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 7; ++i)
        files.push_back({"Data/f" + std::to_string(i) + ".bin", Noise(10240, i + 1)});
    const std::string src = MakeContent("content", files);
    Zip::ZipAssets(src, Out(), "ZEV_", 25 * 1024, "");
    const auto list = ReadList();
    EXPECT_EQ(list.zipFiles, (std::vector<std::string>{"ZEV_1.obb", "ZEV_2.obb", "ZEV_3.obb"}));
    EXPECT_EQ(list.allSize, 7 * 10240);
    int64_t packed = 0;
    for (auto& name : list.zipFiles) packed += static_cast<int64_t>(fs::file_size(Out() + name));
    EXPECT_EQ(list.allCompressSize, packed);
    EXPECT_EQ(list.obbName, "");
    EXPECT_EQ(list.md5.size(), 32u);
    // Each of the first two holds three files (30 KiB >= block), the last one the rest.
    auto entries = [&](const std::string& name) {
        return packages::ZipReader::Open(Out() + name)->count();
    };
    EXPECT_EQ(entries("ZEV_1.obb"), 3);
    EXPECT_EQ(entries("ZEV_2.obb"), 3);
    EXPECT_EQ(entries("ZEV_3.obb"), 1);
    EXPECT_TRUE(Zip::zipList.zipFiles.empty());
}

TEST_F(ZipPack, OnePackageIsStampedWithItsOwnMd5AndNamesKeepTheirForm) {
    const std::string src = MakeContent("content", {{"version.txt", "1"},
                                                    {"Lua/main.lua", "print(1)"},
                                                    {"Lua/ui/名字.lua", "x"},
                                                    {"AssetBundle/a.bundle", Noise(3000)}});
    WriteFile(Out() + "old_other.obb", "stale");
    Zip::ZipAssets(src, Out(), "main.7.com.corva", 1 << 30,
                   "http://cdn.example/main.7.com.corva.obb");
    const auto list = ReadList();
    ASSERT_EQ(list.zipFiles, std::vector<std::string>{"main.7.com.corva.obb"});
    EXPECT_FALSE(fs::exists(Out() + "old_other.obb"));
    std::ifstream in(Out() + list.zipFiles[0], std::ios::binary);
    EXPECT_EQ(list.md5, CoreHelper::GetMD5(in));
    EXPECT_EQ(list.obbName, "main.7.com.corva.obb");
    EXPECT_EQ(list.obbUrl, "http://cdn.example/main.7.com.corva.obb");
    EXPECT_EQ(list.allCompressSize, static_cast<int64_t>(fs::file_size(Out() + list.zipFiles[0])));

    auto archive = packages::ZipReader::Open(Out() + list.zipFiles[0]);
    std::vector<std::string> names;
    for (int64_t i = 0; i < archive->count(); ++i) names.push_back(archive->entry(i).name);
    // Given without a trailing "/", the folder's files begin with "/"; the top level first.
    EXPECT_EQ(names, (std::vector<std::string>{"/version.txt", "/Lua/main.lua", "/Lua/ui/名字.lua",
                                               "/AssetBundle/a.bundle"}));

    // A second run with ZipAll starts numbering again and clears the expansion fields.
    Zip::ZipAll(src, Out(), "ZEV_");
    const auto second = ReadList();
    EXPECT_EQ(second.zipFiles, std::vector<std::string>{"ZEV_1.obb"});
    EXPECT_EQ(second.obbName, "");
    EXPECT_EQ(second.obbUrl, "");
    EXPECT_FALSE(fs::exists(Out() + "main.7.com.corva.obb"));
}

TEST_F(ZipPack, RunsThatWouldLoseDataFailWithoutAList) {
    // A base other than "ZEV_" cannot take a second block: it would overwrite the first.
    const std::string src =
        MakeContent("content", {{"Data/a.bin", Noise(2000, 1)}, {"Data/b.bin", Noise(2000, 2)}});
    try {
        Zip::ZipAssets(src, Out(), "pkg", 1000, "");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("pkg.obb would be written twice"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(Out() + "zip.json"));

    // A content folder without Data/.
    const fs::path broken = root / "broken";
    fs::create_directories(broken / "Lua");
    fs::create_directories(broken / "AssetBundle");
    EXPECT_THROW(Zip::ZipAssets(broken.string(), Out(), "ZEV_", 1000, ""), std::runtime_error);
    EXPECT_FALSE(fs::exists(Out() + "zip.json"));
}

TEST_F(ZipPack, FilesOutsideThePrefixAreSkippedWithAWarning) {
    // The prefix is written with "/" for "\\"; a folder whose name holds a backslash then
    // no longer matches its files.
    const std::string src = MakeContent("odd\\name", {{"Data/a.bin", "abc"}});
    Zip::ZipAssets(src, Out(), "ZEV_", 1000, "");
    EXPECT_TRUE(log.Contains("Invalid Path:" + src + "/Data/a.bin"));
    const auto list = ReadList();
    EXPECT_TRUE(list.zipFiles.empty());
    EXPECT_EQ(list.allSize, 0);
}

TEST_F(ZipPack, OtherZipReadersAcceptThePackages) {
    if (std::system("command -v unzip > /dev/null && command -v python3 > /dev/null") != 0) {
        GTEST_SKIP() << "unzip or python3 missing";
    }
    const std::string src = MakeContent("content", {{"readme.txt", "hello"},
                                                    {"Lua/a.lua", std::string(5000, 'x')},
                                                    {"Lua/ü/ß.lua", "y"},
                                                    {"Data/d.bin", Noise(70000)},
                                                    {"AssetBundle/b", "z"}});
    Zip::ZipAssets(src, Out(), "ZEV_", 40000, "");
    const auto list = ReadList();
    ASSERT_EQ(list.zipFiles.size(), 2u);
    for (const auto& name : list.zipFiles) {
        const std::string path = Out() + name;
        EXPECT_EQ(std::system(("unzip -tq '" + path + "' > /dev/null").c_str()), 0) << name;
        const std::string py =
            "python3 -c \"import sys,zipfile\n"
            "z=zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "assert all(i.compress_type==zipfile.ZIP_DEFLATED for i in z.infolist())\n"
            "assert not any(i.is_dir() for i in z.infolist())\n"
            "print(len(z.infolist()))\" '" +
            path + "' > /dev/null";
        EXPECT_EQ(std::system(py.c_str()), 0) << name;
    }
    // The non-ASCII name reads back as UTF-8.
    const std::string py =
        "python3 -c \"import sys,zipfile\n"
        "names=[n for f in sys.argv[1:] for n in zipfile.ZipFile(f).namelist()]\n"
        "assert '/Lua/ü/ß.lua' in names, names\" '" +
        Out() + list.zipFiles[0] + "' '" + Out() + list.zipFiles[1] + "'";
    EXPECT_EQ(std::system(py.c_str()), 0);
}

}  // namespace
}  // namespace corva::testing
