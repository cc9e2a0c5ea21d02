/*
 * Holds the fixed colour table and looks families up by PaletteId. The enum value is the index
 * into the table, so the two must grow and be reordered together.
 */
#include "Palette.h"

namespace {
// A malformed string gives an invalid QColor without any error, so check new entries by eye.
QColor c(const char* hex) {
    return QColor(QString::fromLatin1(hex));
}
} // namespace

// Built once on the first call, even when several drawing threads arrive together, and never
// changed after, so references into it stay valid while the pictures are drawn.
const std::vector<Palette>& palettes() {
    // Order matches PaletteId.
    static const std::vector<Palette> all = {
        {"ocean", c("#0B2545"), c("#1B4F8A"), c("#1F6FB2"), c("#7FB8E8"), c("#DCEBFA"),
         c("#F4F8FD")},
        {"forest", c("#143D2B"), c("#275E3C"), c("#2E8B57"), c("#9CCF7A"), c("#DCEFE2"),
         c("#F3FAF5")},
        {"berry", c("#4A0E2E"), c("#8A1C52"), c("#C2185B"), c("#F48FB1"), c("#FCE4EC"),
         c("#FFF6F9")},
        {"sunset", c("#4E1A07"), c("#8C2F0D"), c("#E8590C"), c("#FFB74D"), c("#FFE9D9"),
         c("#FFF8F2")},
        {"grape", c("#2A1745"), c("#55308F"), c("#7E57C2"), c("#C3B1E6"), c("#EDE7F6"),
         c("#F9F6FD")},
        {"graphite", c("#121417"), c("#3A4350"), c("#455A64"), c("#A7B6BE"), c("#E8ECEF"),
         c("#F8F9FA")},
        {"lagoon", c("#053B3F"), c("#0A5C5F"), c("#00897B"), c("#7FD8CF"), c("#D5F2EF"),
         c("#F1FBFA")},
        {"gold", c("#3A2904"), c("#6B4D0E"), c("#C79A1E"), c("#F0D27A"), c("#FAF1D6"),
         c("#FFFBEF")},
        {"crimson", c("#4A0A0A"), c("#8E1B1B"), c("#D32F2F"), c("#FF9E94"), c("#FDE3E3"),
         c("#FFF6F6")},
        {"midnight", c("#0D1B2A"), c("#24364F"), c("#3D5A80"), c("#98C1D9"), c("#E0E8F0"),
         c("#F5F8FB")},
        {"olive", c("#243010"), c("#4A5E1C"), c("#6E9A2E"), c("#C5E1A5"), c("#EEF6DF"),
         c("#FAFDF4")},
        {"cocoa", c("#2E1B12"), c("#5D3A26"), c("#8D5B3F"), c("#D7B899"), c("#F3E9E2"),
         c("#FCF8F5")},
    };
    return all;
}

// PaletteId::Berry is 2 and picks the third entry. The index is not range-checked.
const Palette& palette(PaletteId id) {
    return palettes()[std::size_t(id)];
}
