// Text hot paths, each beside a peer in the same run:
// - laying out a 2,000-character mixed label (ASCII, CJK, emoji, tags, links) through the
//   emoji rewrite and the generator, against the generator on plain ASCII of the same length;
// - tokenising and parsing 10 kB of typewriter markup, against a std::regex scan of the same
//   text with the markup's raw-text pattern (the engine most would reach for first).
// Allocations per iteration are reported as counters.

#include <benchmark/benchmark.h>

#include <regex>
#include <string>

#include "alloc_counter.h"
#include "client/ui/text/emoji_text.h"
#include "client/ui/text/text_parser.h"
#include "client/ui/text/text_tokenizer.h"
#include "engine/ui/font_metrics.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/utf16.h"

namespace {

std::u16string MixedLabel() {
    const std::u16string piece =
        u"Hello 世界 [sm} \U0001F600 <b>bold</b> <color=#ff8800>warm</color> "
        u"<a href=12+shop+x>buy now</a> and more text, ";
    std::u16string out;
    while (out.size() < 2000) out += piece;
    out.resize(2000);
    return out;
}

std::u16string TypewriterScript() {
    const std::u16string piece =
        u"The hero <pause:short>looks up.<speed:slow> Slowly <anim:wave>the sky</anim> "
        u"<color=#FF0000>burns</color><speed:normal> and <anim:shake>shakes</anim>! "
        u"<sprite=3> <pause:long>";
    std::u16string out;
    while (out.size() * 2 < 10 * 1024) out += piece;
    return out;
}

engine::TextGenerationSettings Settings() {
    engine::TextGenerationSettings s;
    s.font = &engine::Fonts::Synthetic();
    s.fontSize = 20;
    s.generationExtents = {600, 4000};
    return s;
}

void LoadTable() {
    static bool done = [] {
        corva::ui::EmojiText::LoadEmojiTable(
            "code\tkey\tflag\tx\ty\tsize\n1F600\t[gr}\t1\t0\t0\t0.125\nE000\t[sm}\t0\t0.125\t0\t"
            "0.125\n");
        return true;
    }();
    (void)done;
}

template <class F>
void Run(benchmark::State& state, F&& f) {
    const long long before = bench::gAllocations.load();
    for (auto _ : state) f();
    state.counters["allocs/iter"] =
        double(bench::gAllocations.load() - before) / double(state.iterations());
}

void BM_LayoutMixedLabel(benchmark::State& state) {
    LoadTable();
    const auto text = MixedLabel();
    const auto s = Settings();
    engine::TextGenerator g;
    Run(state, [&] {
        auto r = corva::ui::EmojiText::RewriteText(text, engine::Color::white());
        g.Populate(r.display, s);
        benchmark::DoNotOptimize(g.vertexCount());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LayoutMixedLabel);

void BM_LayoutPlainLabelPeer(benchmark::State& state) {
    const std::u16string text(2000, u'x');
    auto s = Settings();
    s.richText = false;
    engine::TextGenerator g;
    Run(state, [&] {
        g.Populate(text, s);
        benchmark::DoNotOptimize(g.vertexCount());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LayoutPlainLabelPeer);

void BM_TokenizeTypewriter10k(benchmark::State& state) {
    const auto text = TypewriterScript();
    corva::ui::TextParser parser;
    Run(state, [&] {
        auto tokens = corva::ui::TextTokenizer::Tokenize(text);
        parser.Parse(tokens);
        benchmark::DoNotOptimize(parser.GetParsedText().maxCaretPosition());
    });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_TokenizeTypewriter10k);

void BM_TokenizeTypewriter10kStdRegexPeer(benchmark::State& state) {
    // The raw-text pattern alone, cut at every "<", as std::regex runs it on UTF-8.
    const std::string text = engine::Utf16ToUtf8(TypewriterScript());
    const std::regex raw("([^<]*)<");
    Run(state, [&] {
        size_t pieces = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), raw);
             it != std::sregex_iterator(); ++it)
            ++pieces;
        benchmark::DoNotOptimize(pieces);
    });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeTypewriter10kStdRegexPeer);

}  // namespace
