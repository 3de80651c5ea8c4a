// The banned-word filter: word lists with a byte-order mark and any line ends, masking with
// the boundary rule (overlapping, nested and CJK words, words at the text's ends, emoji),
// presence tests, the load on the worker with its states and retry, and the game's switch.
#include "client/ui/illegal_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <thread>

#include "client/core/game_client.h"
#include "client/core/sched.h"
#include "engine/assets/file_io.h"
#include "engine/core/log.h"
#include "support/engine_fixture.h"
#include "support/fake_game_client.h"

namespace corva::testing {
namespace {

using ui::IllegalWords;

const std::string kDir = std::string(CORVA_FIXTURES) + "/ui/banned_words/";

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct IllegalWordsTest : EngineTest {
    // Frames until the build settles (its result comes back through the scheduler).
    void WaitForList() {
        for (int i = 0; i < 5000 && IllegalWords::loadState() == IllegalWords::LoadState::Pending;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frames(1, 0.02f);
    }
    void LoadFixture(const char* name = "words_bom_crlf.txt") {
        ASSERT_TRUE(IllegalWords::Load(kDir + name));
        WaitForList();
        ASSERT_EQ(IllegalWords::loadState(), IllegalWords::LoadState::Ready);
    }
};

TEST_F(IllegalWordsTest, WordListsReadTheSameWithABomAndAnyLineEnd) {
    const auto crlf = IllegalWords::ReadWordList(Read(kDir + "words_bom_crlf.txt"));
    EXPECT_EQ(crlf, IllegalWords::ReadWordList(Read(kDir + "words_lf.txt")));
    EXPECT_EQ(crlf, IllegalWords::ReadWordList(Read(kDir + "words_cr.txt")));
    ASSERT_EQ(crlf.size(), 10u);
    EXPECT_EQ(crlf[0], u"bad");
    EXPECT_EQ(crlf[3], u"傻瓜");
    EXPECT_EQ(crlf[7], u"😀😀");
    EXPECT_EQ(crlf[8], u"");
    // Lines are taken as they stand; malformed bytes become U+FFFD.
    EXPECT_EQ(IllegalWords::ReadWordList(" a \n\xff"),
              (std::vector<std::u16string>{u" a ", u"\uFFFD"}));
    EXPECT_TRUE(IllegalWords::ReadWordList("").empty());
}

TEST_F(IllegalWordsTest, MaskingFollowsTheBoundaryRuleAndTriesEveryWordEndingThere) {
    LoadFixture();
    struct Row {
        const char* text;
        const char* masked;
        bool contains;
    };
    const std::vector<Row> rows = {
        {"you are bad", "you are ***", true},  // the end of the text is a boundary
        {"bad guy", "*** guy", true},
        {"a bad day", "a *** day", true},
        {"badge", "badge", true},  // no boundary, but present
        {"sinbad", "sinbad", true},
        {"Bad", "Bad", false},  // case counts
        {"你是傻瓜吗", "你是**吗", true},
        {"傻瓜", "**", true},
        {"so badly done", "so ***** done", true},
        {"foolbad", "foolbad", true},
        {"fo ol", "fo ol", false},
        {"bad man", "*** ***", true},  // white space inside a match is kept
        {"bad\tbad", "***\t***", true},
        {"bad\u3000x", "***\u3000x", true},  // ideographic space is white space
        // A longer word that fails its test does not hide a shorter one.
        {"also bad", "also ***", true},
        {"ba傻瓜", "ba**", true},
        {"hi😀😀!", "hi****!", true},  // one mask per UTF-16 unit
        {"😀", "😀", false},
        {"", "", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IllegalWords::Replace(r.text, u'*'), r.masked) << r.text;
        EXPECT_EQ(IllegalWords::ContainsAny(r.text), r.contains) << r.text;
    }
    EXPECT_EQ(IllegalWords::Replace("you are bad", u'#'), "you are ###");
}

TEST_F(IllegalWordsTest, WhileTypingTheEndOfTheTextIsNoBoundary) {
    LoadFixture();
    EXPECT_EQ(IllegalWords::ReplaceWhileTyping("bad", u'*'), "bad");
    EXPECT_EQ(IllegalWords::ReplaceWhileTyping("bad ", u'*'), "*** ");
    EXPECT_EQ(IllegalWords::ReplaceWhileTyping("你傻瓜", u'*'), "你**");  // no boundary needed
}

TEST_F(IllegalWordsTest, UnitsAreMatchedAsTheyStandLoneSurrogatesIncluded) {
    IllegalWords::_IllegalWords m;
    m.SetKeywords({u"\xD800", u"ab", u""});
    EXPECT_EQ(m.Replace(u"x\xD800y", u'*'), u"x*y");
    EXPECT_EQ(m.Replace(u"\xDC00 ab \xD800", u'*'), u"\xDC00 ** *");
    EXPECT_FALSE(m.ContainsAny(u"\xDBFF\xDFFF"));
    // Through UTF-8 a lone surrogate cannot be spelled: it is U+FFFD, not the banned unit.
    EXPECT_FALSE(m.ContainsAnyUtf8("\xED\xA0\x80"));
}

TEST_F(IllegalWordsTest, StatesCarryTheirSuffixWordsLongestFirst) {
    // The textbook list: "ushers" holds she, he and hers.
    IllegalWords::_IllegalWords m;
    m.SetKeywords({u"he", u"she", u"his", u"hers"});
    EXPECT_TRUE(m.ContainsAny(u"ushers"));
    EXPECT_FALSE(m.ContainsAny(u"hxs"));
    // Non-letter units need no boundary: digits stand for letters here.
    IllegalWords::_IllegalWords d;
    d.SetKeywords({u"12", u"212", u"3"});
    EXPECT_EQ(d.Replace(u"x2123", u'*'), u"x****");
    EXPECT_EQ(d.Replace(u"1", u'*'), u"1");
}

TEST_F(IllegalWordsTest, LongTextsMaskTheSameWhereverTheScanSplitsThem) {
    // Long texts are scanned in interleaved pieces; a word across a piece's edge, also the
    // longest one, is found as in a short text.
    IllegalWords::_IllegalWords m;
    const std::u16string longest = u"甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉";
    m.SetKeywords({u"一二三", longest, u"bad"});
    const size_t n = 4000;
    for (const std::u16string& w : {std::u16string(u"一二三"), longest}) {
        for (size_t piece = 1; piece < 4; ++piece) {
            for (int d = -static_cast<int>(w.size()); d <= 1; ++d) {
                std::u16string text(n, u'x');
                const size_t at = piece * (n / 4) + static_cast<size_t>(d);
                text.replace(at, w.size(), w);
                std::u16string want = text;
                want.replace(at, w.size(), std::u16string(w.size(), u'*'));
                EXPECT_EQ(m.Replace(text, u'*'), want) << "piece " << piece << " offset " << d;
                EXPECT_TRUE(m.ContainsAny(text));
            }
        }
    }
    // The boundary rule across an edge: "bad" stands alone only between spaces.
    std::u16string text(n, u' ');
    text.replace(n / 2 - 1, 3, u"bad");
    text.replace(n / 4 - 2, 4, u"xbad");
    std::u16string want = text;
    want.replace(n / 2 - 1, 3, u"***");
    EXPECT_EQ(m.Replace(text, u'*'), want);
}

// The rule applied word by word: at each end the listed words longest first, the first one
// passing its boundary test masked; boundaries read the text as masked so far.
std::u16string PlainMask(const std::vector<std::u16string>& words, std::u16string text) {
    std::set<std::u16string> listed;
    size_t longest = 0;
    for (const auto& w : words)
        if (!w.empty()) listed.insert(w), longest = std::max(longest, w.size());
    const std::u16string original = text;
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    for (size_t i = 0; i < text.size(); ++i) {
        for (size_t len = std::min(longest, i + 1); len > 0; --len) {
            const size_t start = i + 1 - len;
            if (!listed.count(original.substr(start, len))) continue;
            if (letter(text[start])) {
                const bool before = start == 0 || ui::IsUnicodeWhiteSpace(text[start - 1]);
                const bool after = i + 1 == text.size() || ui::IsUnicodeWhiteSpace(text[i + 1]);
                if (!before || !after) continue;
            }
            for (size_t k = start; k <= i; ++k)
                if (!ui::IsUnicodeWhiteSpace(text[k])) text[k] = u'*';
            break;
        }
    }
    return text;
}

bool PlainContains(const std::vector<std::u16string>& words, const std::u16string& text) {
    for (const auto& w : words)
        if (!w.empty() && text.find(w) != std::u16string::npos) return true;
    return false;
}

TEST_F(IllegalWordsTest, StatesOfEveryWidthAndListsOfEverySizeMaskAsThePlainRule) {
    // States with a few close units, a few spread ones, many close ones and many spread ones
    // (each is stored its own way), words nested in them, and random texts over those units.
    std::vector<std::u16string> words;
    const std::u16string spread = u"ACEGIKMOQSUWY13579!#%&(+-/;=?@[]^_{}~";
    for (char16_t c = u'a'; c <= u'e'; ++c) words.push_back(std::u16string(u"d") + c);
    for (size_t k = 0; k < 8; ++k) words.push_back(std::u16string(u"c") + spread[k * 4]);
    for (char16_t c = u'A'; c <= u'z'; ++c) words.push_back(std::u16string(u"a") + c);
    for (char16_t c : spread) words.push_back(std::u16string(u"b") + c + u"b");
    for (char16_t c : spread) words.push_back(std::u16string(u"一") + c);
    words.insert(words.end(), {u"ab", u"bab", u"dadb", u"Ab", u"c1c", u" a", u"一一"});
    const std::u16string alphabet = spread + u"abcdeAzZ 一　";
    // The same words among enough others (of units no text holds) for the large layout.
    std::vector<std::u16string> many = words;
    std::mt19937 rng(7);
    while (many.size() < 14000) {
        std::u16string w;
        for (int k = 0; k < 6; ++k) w += static_cast<char16_t>(0xA000 + rng() % 600);
        many.push_back(w);
    }
    IllegalWords::_IllegalWords small, large;
    small.SetKeywords(words);
    large.SetKeywords(many);
    ASSERT_GT(large.stateCount(), 65536u);
    for (int t = 0; t < 250; ++t) {
        std::u16string text;
        const size_t n = t < 200 ? 1 + rng() % 40 : 3000 + rng() % 3000;  // long: split scans
        for (size_t k = 0; k < n; ++k) text += alphabet[rng() % alphabet.size()];
        const std::u16string want = PlainMask(words, text);
        EXPECT_EQ(small.Replace(text, u'*'), want) << t;
        EXPECT_EQ(large.Replace(text, u'*'), want) << t;
        EXPECT_EQ(small.ContainsAny(text), PlainContains(words, text)) << t;
        EXPECT_EQ(large.ContainsAny(text), PlainContains(words, text)) << t;
    }
}

TEST_F(IllegalWordsTest, BeforeTheListIsBuiltTextsPassAndTheStateTellsWhy) {
    EXPECT_EQ(IllegalWords::loadState(), IllegalWords::LoadState::None);
    EXPECT_EQ(IllegalWords::Replace("bad", u'*'), "bad");
    EXPECT_FALSE(IllegalWords::ContainsAny("bad"));
    IllegalWords::_IllegalWords unbuilt;
    EXPECT_EQ(unbuilt.Replace(u"bad", u'*'), u"bad");
    EXPECT_FALSE(unbuilt.ContainsAny(u"bad"));

    EXPECT_FALSE(IllegalWords::Load(kDir + "missing.txt"));
    EXPECT_EQ(IllegalWords::loadState(), IllegalWords::LoadState::None);
    LoadFixture("words_lf.txt");
    // A second load, even of another file, keeps the list.
    EXPECT_TRUE(IllegalWords::Load(kDir + "words_cr.txt"));
    EXPECT_EQ(IllegalWords::loadState(), IllegalWords::LoadState::Ready);
    EXPECT_EQ(IllegalWords::Replace("bad", u'*'), "***");
}

TEST_F(IllegalWordsTest, AFailedLoadIsLoggedReportedAndMayBeRetried) {
    const std::string path = kDir + "words_lf.txt";
    engine::FileFaults::InjectRead(path, engine::FileError::Locked);
    ASSERT_TRUE(IllegalWords::Load(path));
    WaitForList();
    EXPECT_EQ(IllegalWords::loadState(), IllegalWords::LoadState::Failed);
    // The state is set before the worker hands the failure back, which may take a moment.
    for (int i = 0; i < 2000 && !log.Contains("Exception Async Call :"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frames(1, 0.02f);
    }
    EXPECT_TRUE(log.Contains("Exception Async Call :"));
    EXPECT_EQ(IllegalWords::Replace("bad", u'*'), "bad");
    engine::FileFaults::Clear();
    LoadFixture("words_lf.txt");
    EXPECT_EQ(IllegalWords::Replace("bad", u'*'), "***");
}

TEST_F(IllegalWordsTest, TheGamesSwitchTurnsTheCheckOff) {
    LoadFixture();
    FakeGameClient client;
    GameClient::Set(&client);
    client.disableIllegalWords = true;
    EXPECT_EQ(IllegalWords::Replace("bad", u'*'), "bad");
    EXPECT_FALSE(IllegalWords::ContainsAny("bad"));
    client.disableIllegalWords = false;
    EXPECT_EQ(IllegalWords::Replace("bad", u'*'), "***");
    GameClient::Set(nullptr);
    EXPECT_TRUE(IllegalWords::ContainsAny("bad"));  // no client: the check stays on
}

TEST_F(IllegalWordsTest, UnmaskedTextComesBackByteForByte) {
    LoadFixture();
    const std::string odd = "ok \xff\xfe text";
    EXPECT_EQ(IllegalWords::Replace(odd, u'*'), odd);
    EXPECT_EQ(IllegalWords::Replace("bad \xff", u'*'), "*** \xEF\xBF\xBD");
}

}  // namespace
}  // namespace corva::testing
