/*
 * Measures glyphs and lines either by a fixed formula or from a FreeType face, and keeps the
 * registry that chooses between them by name. Fonts::Get looks in the registry, then tries the
 * DejaVu file if that name was asked for, and otherwise returns the synthetic table. The registry
 * has one mutex and every FreeType font its own. Get returns references to fonts the registry
 * owns, so they last only until Reset or a Register under the same name.
 */
#include "engine/ui/font_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/log.h"

namespace engine {

// At size 20 a plain "a" advances 10 and a bold one 12, while "%" or a CJK character advances 20,
// bold or not.
GlyphMetrics SyntheticFontMetrics::Glyph(char32_t cp, float size, bool bold, bool) const {
    GlyphMetrics g;
    const bool ascii = cp < 0x80 && cp != U'%';
    g.advance = (ascii ? 0.5f : 1.0f) * size;
    if (bold && ascii) g.advance += 0.1f * size;
    g.left = 0;
    g.width = g.advance;
    g.top = 0.8f * size;
    g.height = size;
    g.visible = !(cp <= 0x20 || cp == 0x7F || cp == 0x3000 || (cp >= 0x80 && cp < 0xA0));
    // Only the advance is cleared, after the width was taken from it: at size 20 a line break
    // keeps a width of 10.
    if (cp == U'\n' || cp == U'\r') g.advance = 0;
    return g;
}

namespace {

// Each font owns a whole FreeType library besides its face, so fonts share no FreeType state and a
// lock per object is enough.
class FreeTypeMetrics : public FontMetrics {
  public:
    FreeTypeMetrics(FT_Library lib, FT_Face face, std::string name)
        : lib_(lib), face_(face), name_(std::move(name)) {}
    ~FreeTypeMetrics() override {
        // The face belongs to the library, so it must be released first.
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    GlyphMetrics Glyph(char32_t cp, float size, bool bold, bool italic) const override {
        // Loading overwrites the face's single glyph slot and SetSize changes the face, so the
        // lock is held until the metrics are read out.
        std::lock_guard<std::mutex> g(lock_);
        GlyphMetrics m;
        m.visible = !(cp <= 0x20 || cp == 0x7F || cp == 0x3000 || (cp >= 0x80 && cp < 0xA0));
        if (cp == U'\n' || cp == U'\r') return GlyphMetrics{0, 0, 0, 0, 0, false};
        SetSize(size);
        // Nonzero means the load failed, and a box half as wide as the size stands in. A character
        // the font lacks normally still loads, as the font's missing-glyph shape.
        if (FT_Load_Char(face_, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            m.advance = 0.5f * size;
            m.width = m.advance;
            m.top = Ascent(size);
            m.height = size;
            return m;
        }
        const FT_Glyph_Metrics& gm = face_->glyph->metrics;
        // FreeType reports 1/64 pixels, so 640 is 10. Styles are approximated on the same face: at
        // size 20 bold adds 1 to the advance and italic 2 to the width.
        m.advance = gm.horiAdvance / 64.0f + (bold ? size * 0.05f : 0);
        m.left = gm.horiBearingX / 64.0f;
        m.width = gm.width / 64.0f + (italic ? size * 0.1f : 0);
        m.top = gm.horiBearingY / 64.0f;
        m.height = gm.height / 64.0f;
        return m;
    }
    float Ascent(float size) const override {
        // Scales design units by the em: 1536 units of a 2048 em at size 16 give 12. The face's
        // current size is not involved, so no lock is taken.
        return static_cast<float>(face_->ascender) * size / face_->units_per_EM;
    }
    float Descent(float size) const override {
        return static_cast<float>(-face_->descender) * size / face_->units_per_EM;
    }
    float LineHeight(float size) const override {
        return static_cast<float>(face_->height) * size / face_->units_per_EM;
    }
    std::string_view name() const override { return name_; }

  private:
    // Call with lock_ held. At 72 dpi a point is a pixel, and the size is passed in 1/64 units, so
    // 12.5 becomes 800.
    void SetSize(float size) const {
        if (size == size_) return;
        FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
        size_ = size;
    }
    FT_Library lib_;
    FT_Face face_;
    std::string name_;
    mutable float size_ = -1;
    mutable std::mutex lock_;
};

struct Registry {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<FontMetrics>, std::less<>> fonts;
    bool triedDejaVu = false;
};

Registry& Reg() {
    static Registry r;
    return r;
}

constexpr const char* kDejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

std::unique_ptr<FontMetrics> LoadFreeTypeMetrics(const std::string& path) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        Log::Error("Font: FreeType did not start");
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        Log::Error("Font: cannot load " + path);
        FT_Done_FreeType(lib);
        return nullptr;
    }
    return std::make_unique<FreeTypeMetrics>(lib, face,
                                             std::filesystem::path(path).stem().string());
}

const FontMetrics& Fonts::Synthetic() {
    static const SyntheticFontMetrics synthetic;
    return synthetic;
}

const FontMetrics& Fonts::Get(std::string_view name) {
    auto& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    if (auto it = r.fonts.find(name); it != r.fonts.end()) return *it->second;
    if (name == "DejaVuSans" && !r.triedDejaVu) {
        // Set before the attempt, so a missing or unreadable file is tried once and not again
        // until Reset.
        r.triedDejaVu = true;
        if (std::filesystem::exists(kDejaVuPath)) {
            if (auto f = LoadFreeTypeMetrics(kDejaVuPath)) {
                auto& slot = r.fonts["DejaVuSans"];
                slot = std::move(f);
                return *slot;
            }
        }
    }
    return Synthetic();
}

void Fonts::Register(std::string name, std::unique_ptr<FontMetrics> font) {
    auto& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    // Replacing a font destroys the old one. The pointer must not be null, because Get
    // dereferences whatever it finds.
    r.fonts[std::move(name)] = std::move(font);
}

void Fonts::Reset() {
    auto& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    r.fonts.clear();
    r.triedDejaVu = false;
}

}  // namespace engine
