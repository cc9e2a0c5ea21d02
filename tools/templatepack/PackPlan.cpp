/*
 * Plans a whole template pack in memory: a JSON record for each shipped number, the categories
 * that list them and the pictures they need. A number's place in the shipped list picks its theme
 * or motion; stillDress or animatedDress turns that into a Dress, and record writes the Dress as
 * JSON. Dressing also files picture requests in the shared Planner under their paths, so templates
 * that ask for the same path share one picture. Nothing is random: variety comes from indexes and
 * per-theme counters, so the numbers must be walked in list order, and the categories are built
 * only after that walk.
 */
#include "PackPlan.h"

#include "Paint.h"

#include <cmath>

namespace {

using json = nlohmann::ordered_json;
using P = PaletteId;

// How a template dresses its code. Eye pictures are added on top of some looks.
enum class Look {
    White,       // white behind, one dark colour
    Tint,        // a clear colour behind, gradient of two dark shades
    Duotone,     // a clear colour behind, gradient across two palettes
    Pattern,     // background picture
    Logo,        // a clear colour and a logo
    PatternLogo, // background picture and a logo
    Framed,      // transparent code inside a frame picture
    FramedLogo,  // transparent code with a logo inside a frame picture
};

// These three predicates decide which pictures stillDress asks for, while its switch only picks
// colours. A look added to the enum needs a place in both.
bool framed(Look look) {
    return look == Look::Framed || look == Look::FramedLogo;
}
bool withLogo(Look look) {
    return look == Look::Logo || look == Look::PatternLogo || look == Look::FramedLogo;
}
bool withPattern(Look look) {
    return look == Look::Pattern || look == Look::PatternLogo;
}

// The design, the palette and the key make up the picture's path, so entries with the same design
// and key must also agree on caption and icon. Classic and Business both have a Card with "scan",
// and in Midnight they share one picture.
struct FrameChoice {
    FrameDesign design;
    const char* key; // short caption name for file names
    // Read as UTF-8 for the picture and copied unchanged into the record's JSON, so characters
    // beyond ASCII, such as the bullets in the Seal captions, must arrive here as UTF-8.
    const char* caption;
    std::optional<Icon> icon;
};

struct Names {
    const char *en, *es, *fr, *de;
};

// A category's own look: its colours, the order its looks come in, its frames and
// captions, its logos and its background pictures.
struct Theme {
    Names names;
    const char* inputType;
    // The list sizes are used as divisors when stillDress rotates through them. Palettes and looks
    // must therefore never be empty, nor may frames, logos or patterns be when a listed look uses
    // them.
    std::vector<PaletteId> palettes;
    // Walked in order and repeated, so a look listed twice turns up twice as often. Classic lists
    // Framed twice among ten looks, which gives it 12 of that theme's 60 templates.
    std::vector<Look> looks;
    std::vector<FrameChoice> frames;
    std::vector<Icon> logos;
    BadgeShape badge;
    std::vector<Pattern> patterns;
};

using L = Look;
using F = FrameDesign;

// Built on first use and kept until the program ends, so references to a theme stay valid. List
// order is part of the result: moving, adding or removing an entry shifts the rotations and
// changes the look of numbers that already exist.
const std::vector<Theme>& stillThemes() {
    static const std::vector<Theme> themes = {
        {{"Classic", "Clásico", "Classique", "Klassisch"},
         "text",
         {P::Graphite, P::Midnight, P::Cocoa, P::Ocean, P::Crimson},
         {L::White, L::Framed, L::Pattern, L::Tint, L::FramedLogo, L::Logo, L::Pattern, L::Duotone,
          L::Framed, L::PatternLogo},
         {{F::Corners, "scan", "SCAN ME", Icon::Scan},
          {F::Polaroid, "scan", "SCAN ME", std::nullopt},
          {F::Card, "scan", "SCAN ME", Icon::Scan}},
         {Icon::Scan, Icon::Star, Icon::Sparkle, Icon::Link},
         BadgeShape::Circle,
         {Pattern::Linen, Pattern::Grid, Pattern::Facets}},
        {{"Business", "Negocios", "Affaires", "Business"},
         "vcard",
         {P::Midnight, P::Ocean, P::Graphite, P::Lagoon},
         {L::Framed, L::Logo, L::Pattern, L::FramedLogo, L::PatternLogo, L::Framed, L::Duotone,
          L::Pattern, L::Tint, L::Framed},
         {{F::Card, "scan", "SCAN ME", Icon::Scan},
          {F::Banner, "contact", "CONTACT ME", Icon::Phone},
          {F::Phone, "save", "SAVE CONTACT", Icon::Person},
          {F::Corners, "website", "OUR WEBSITE", Icon::Globe},
          {F::Envelope, "touch", "GET IN TOUCH", Icon::Mail}},
         {Icon::Briefcase, Icon::Phone, Icon::Mail, Icon::Globe, Icon::Person, Icon::Link},
         BadgeShape::Rounded,
         {Pattern::Facets, Pattern::Honeycomb, Pattern::Stripes, Pattern::Grid}},
        {{"Social", "Social", "Réseaux", "Social"},
         "url",
         {P::Berry, P::Grape, P::Sunset, P::Ocean},
         {L::PatternLogo, L::Framed, L::Pattern, L::FramedLogo, L::Logo, L::Framed, L::Pattern,
          L::Duotone, L::Framed, L::PatternLogo},
         {{F::Bubble, "follow", "FOLLOW US", Icon::Heart},
          {F::Phone, "follow-me", "FOLLOW ME", Icon::Camera},
          {F::Seal, "follow", "FOLLOW \u2022 LIKE \u2022 SHARE", Icon::Heart},
          {F::Card, "watch", "WATCH NOW", Icon::Play},
          {F::Arrow, "join", "JOIN US", std::nullopt}},
         {Icon::Heart, Icon::Chat, Icon::Camera, Icon::Music, Icon::Play, Icon::Person, Icon::Star,
          Icon::Link},
         BadgeShape::Circle,
         {Pattern::Aurora, Pattern::Bokeh, Pattern::Glow, Pattern::Hearts, Pattern::Confetti}},
        {{"Wi-Fi", "Wi-Fi", "Wi-Fi", "WLAN"},
         "wifi",
         {P::Ocean, P::Lagoon, P::Midnight, P::Grape},
         {L::Framed, L::PatternLogo, L::FramedLogo, L::Pattern, L::Framed, L::Logo, L::Pattern,
          L::Tint, L::Framed, L::PatternLogo},
         {{F::Sign, "free", "FREE WI-FI", Icon::Wifi},
          {F::Card, "connect", "CONNECT", Icon::Wifi},
          {F::Seal, "free", "FREE WI-FI \u2022 SCAN TO CONNECT", Icon::Wifi},
          {F::Ticket, "guest", "GUEST WI-FI", Icon::Wifi},
          {F::Corners, "connect", "SCAN TO CONNECT", Icon::Wifi}},
         {Icon::Wifi, Icon::Home, Icon::Coffee, Icon::Globe},
         BadgeShape::Circle,
         {Pattern::Signal, Pattern::Waves, Pattern::Dots, Pattern::Contours}},
        {{"Shopping & Pay", "Compras y pagos", "Achats et paiement", "Einkaufen & Bezahlen"},
         "upi",
         {P::Forest, P::Lagoon, P::Gold, P::Sunset, P::Ocean},
         {L::Framed, L::PatternLogo, L::FramedLogo, L::Pattern, L::Framed, L::Logo, L::Pattern,
          L::Duotone, L::Framed, L::Pattern},
         {{F::Card, "pay", "SCAN TO PAY", Icon::Coin},
          {F::Bag, "shop", "SHOP NOW", Icon::Bag},
          {F::Tag, "sale", "SALE", Icon::Tag},
          {F::Ticket, "pay", "SCAN TO PAY", Icon::Card},
          {F::Banner, "pay-here", "PAY HERE", Icon::Coin}},
         {Icon::Cart, Icon::Bag, Icon::Tag, Icon::Coin, Icon::Card},
         BadgeShape::Rounded,
         {Pattern::Coins, Pattern::Stripes, Pattern::Terrazzo, Pattern::Chevrons}},
        {{"Food & Drink", "Comida y bebida", "Cuisine", "Essen & Trinken"},
         "url",
         {P::Cocoa, P::Sunset, P::Olive, P::Crimson},
         {L::Framed, L::PatternLogo, L::Pattern, L::Framed, L::Logo, L::FramedLogo, L::Tint,
          L::Pattern, L::Framed, L::PatternLogo},
         {{F::Chalkboard, "menu", "MENU", Icon::Cutlery},
          {F::Chalkboard, "specials", "TODAY'S SPECIALS", std::nullopt},
          {F::Card, "order", "ORDER HERE", Icon::Coffee},
          {F::Sign, "menu", "SCAN FOR MENU", Icon::Cutlery},
          {F::Ribbon, "enjoy", "BON APP\u00C9TIT", std::nullopt}},
         {Icon::Coffee, Icon::Cutlery, Icon::Cake, Icon::Star, Icon::Home},
         BadgeShape::Circle,
         {Pattern::Plaid, Pattern::Treats, Pattern::Dots, Pattern::Terrazzo}},
        {{"Party & Events", "Fiestas y eventos", "Fêtes", "Feiern"},
         "text",
         {P::Grape, P::Sunset, P::Berry, P::Gold, P::Ocean},
         {L::Framed, L::PatternLogo, L::Pattern, L::Framed, L::Logo, L::FramedLogo, L::Pattern,
          L::Pattern, L::Framed, L::PatternLogo},
         {{F::Ticket, "invited", "YOU'RE INVITED", Icon::Star},
          {F::Ribbon, "birthday", "HAPPY BIRTHDAY", std::nullopt},
          {F::Banner, "rsvp", "RSVP HERE", Icon::Calendar},
          {F::Tag, "party", "LET'S PARTY", Icon::Balloon},
          {F::Seal, "party", "LET'S CELEBRATE \u2022 PARTY TIME", Icon::Balloon}},
         {Icon::Cake, Icon::Gift, Icon::Balloon, Icon::Star, Icon::Calendar, Icon::Music,
          Icon::Sparkle},
         BadgeShape::Circle,
         {Pattern::Confetti, Pattern::Memphis, Pattern::Stars, Pattern::Rays, Pattern::Bokeh}},
        {{"Love & Wedding", "Amor y boda", "Amour et mariage", "Liebe & Hochzeit"},
         "text",
         {P::Berry, P::Crimson, P::Gold, P::Grape},
         {L::Framed, L::PatternLogo, L::Pattern, L::Logo, L::Framed, L::Pattern, L::FramedLogo,
          L::Tint, L::Framed, L::PatternLogo},
         {{F::Seal, "love", "SEALED WITH LOVE", Icon::Heart},
          {F::Envelope, "love", "LOVE LETTER", Icon::Heart},
          {F::Polaroid, "married", "JUST MARRIED", std::nullopt},
          {F::Stamp, "date", "SAVE THE DATE", Icon::Ring},
          {F::Card, "wedding", "OUR WEDDING", Icon::Ring}},
         {Icon::Heart, Icon::Ring, Icon::Gift, Icon::Sparkle, Icon::Star},
         BadgeShape::Circle,
         {Pattern::Hearts, Pattern::Flowers, Pattern::Glow, Pattern::Bokeh}},
        {{"Holidays", "Festividades", "Fêtes de fin d'année", "Feiertage"},
         "text",
         {P::Crimson, P::Forest, P::Midnight, P::Gold, P::Sunset},
         {L::Framed, L::PatternLogo, L::Pattern, L::Framed, L::Logo, L::Pattern, L::FramedLogo,
          L::Duotone, L::Framed, L::Pattern},
         {{F::Tag, "holidays", "HAPPY HOLIDAYS", Icon::Tree},
          {F::Stamp, "greetings", "SEASON'S GREETINGS", Icon::Snowflake},
          {F::Ribbon, "new-year", "HAPPY NEW YEAR", std::nullopt},
          {F::Card, "bright", "MERRY & BRIGHT", Icon::Star},
          {F::Envelope, "greetings", "WARM WISHES", Icon::Bell}},
         {Icon::Tree, Icon::Snowflake, Icon::Gift, Icon::Bell, Icon::Star, Icon::Moon, Icon::Sun},
         BadgeShape::Circle,
         {Pattern::Snowflakes, Pattern::Stars, Pattern::Plaid, Pattern::Rays}},
        {{"Nature & Travel", "Naturaleza y viajes", "Nature et voyages", "Natur & Reisen"},
         "url",
         {P::Forest, P::Olive, P::Lagoon, P::Ocean, P::Sunset},
         {L::Pattern, L::Framed, L::PatternLogo, L::Pattern, L::Logo, L::Framed, L::Pattern,
          L::FramedLogo, L::Tint, L::Framed},
         {{F::Polaroid, "explore", "EXPLORE MORE", std::nullopt},
          {F::Stamp, "wish", "WISH YOU WERE HERE", Icon::Plane},
          {F::Sign, "trail", "TRAIL MAP", Icon::Pin},
          {F::Ticket, "boarding", "BOARDING PASS", Icon::Plane},
          {F::Tag, "luggage", "BON VOYAGE", Icon::Plane}},
         {Icon::Leaf, Icon::Plane, Icon::Pin, Icon::Globe, Icon::Sun, Icon::Camera},
         BadgeShape::Circle,
         {Pattern::Leaves, Pattern::Contours, Pattern::Waves, Pattern::Flowers}},
        {{"Patterns", "Patrones", "Motifs", "Muster"},
         "text",
         {P::Ocean, P::Berry, P::Forest, P::Sunset, P::Grape, P::Lagoon, P::Gold, P::Crimson,
          P::Midnight, P::Olive, P::Cocoa, P::Graphite},
         {L::Pattern, L::Pattern, L::PatternLogo, L::Pattern, L::Framed, L::Pattern},
         {{F::Corners, "scan", "SCAN ME", Icon::Scan},
          {F::Polaroid, "scan", "SCAN ME", std::nullopt},
          {F::Arrow, "scan", "SCAN ME", std::nullopt}},
         {Icon::Sparkle, Icon::Star, Icon::Heart},
         BadgeShape::Circle,
         {Pattern::Dots,     Pattern::Stripes,  Pattern::Grid,     Pattern::Waves,
          Pattern::Confetti, Pattern::Facets,   Pattern::Bubbles,  Pattern::Honeycomb,
          Pattern::Leaves,   Pattern::Stars,    Pattern::Hearts,   Pattern::Chevrons,
          Pattern::Plaid,    Pattern::Glow,     Pattern::Terrazzo, Pattern::Snowflakes,
          Pattern::Rays,     Pattern::Contours, Pattern::Flowers,  Pattern::Aurora,
          Pattern::Signal,   Pattern::Linen,    Pattern::Bokeh,    Pattern::Memphis}},
    };
    return themes;
}

// Still themes by position in stillThemes().
enum ThemeIndex {
    // makePackPlan casts a theme's position to this type and uses these values to index its member
    // lists, so a reordered theme table needs the same change here. Business also switches on the
    // contact card pictures in stillDress.
    Classic,
    Business,
    Social,
    WiFi,
    Shopping,
    Food,
    Party,
    Love,
    Holidays,
    Nature,
    Patterns
};

// One GIF and what goes with it. The palette belongs to the GIF and its logo; the code itself
// takes other inks from the second round on.
struct MotionChoice {
    Motion motion;
    PaletteId palette; // the GIF's colours
    Icon logo;         // for the templates that carry one
    ThemeIndex alsoIn; // the still category it also appears in
};

// Each motion stands here once. The GIF's path is made from the motion alone, so a second entry
// with another palette would claim the same file.
const std::vector<MotionChoice>& motionChoices() {
    static const std::vector<MotionChoice> choices = {
        {Motion::Snow, P::Ocean, Icon::Snowflake, Holidays},
        {Motion::Hearts, P::Berry, Icon::Heart, Love},
        {Motion::Confetti, P::Gold, Icon::Star, Party},
        {Motion::Bubbles, P::Lagoon, Icon::Chat, Social},
        {Motion::Twinkle, P::Grape, Icon::Sparkle, Holidays},
        {Motion::Sunburst, P::Gold, Icon::Sun, Classic},
        {Motion::Waves, P::Ocean, Icon::Globe, Nature},
        {Motion::Leaves, P::Olive, Icon::Leaf, Nature},
        {Motion::Balloons, P::Sunset, Icon::Balloon, Party},
        {Motion::Rainbow, P::Graphite, Icon::Star, Patterns},
        {Motion::Rain, P::Midnight, Icon::Home, Nature},
        {Motion::Clouds, P::Ocean, Icon::Plane, Nature},
        {Motion::Fireworks, P::Midnight, Icon::Sparkle, Party},
        {Motion::Ripples, P::Lagoon, Icon::Wifi, WiFi},
        {Motion::Candy, P::Berry, Icon::Bag, Shopping},
        {Motion::Petals, P::Crimson, Icon::Ring, Love},
    };
    return choices;
}

// A position as a share of the whole, rounded to six decimals to keep the JSON short: 100 of 300
// gives 0.333333. The whole must not be zero.
double fraction(double value, double whole) {
    return std::round(value / whole * 1e6) / 1e6;
}

// Gathers the plan while templates are being dressed. Each picture method builds a path from
// everything that sets its picture apart, files the request under it and returns the path for the
// record. Asking again for the same picture gives the same path, so callers need not check whether
// it has been planned.
class Planner {
public:
    PackPlan plan;

    // Colour strings come in every accepted spelling: "#RRGGBB", "RRGGBB" and lower case.
    static std::string colour(const QColor& c, qint64 number) {
        // The template number picks the spelling, so colours passed through here with one number
        // are all spelled alike. 100007 leaves 5 when divided by 7 and loses the leading sign;
        // 100001 leaves 6 and goes to lower case; 100002 leaves 0 and stays as it is.
        const QString hex = Paint::hex(c);
        switch (number % 7) {
        case 5:
            return hex.mid(1).toStdString();
        case 6:
            return hex.toLower().toStdString();
        default:
            return hex.toStdString();
        }
    }

    // The caption and icon are not in the path; the choice's key stands for them. The palette
    // table is indexed by the enum's value here and below, so its rows must follow the order of
    // PaletteId.
    QString framePicture(const FrameChoice& choice, PaletteId palette) {
        const QString path = QStringLiteral("frames/%1-%2-%3.png")
                                 .arg(QLatin1String(frameDesignKey(choice.design)),
                                      QLatin1String(palettes()[std::size_t(palette)].key),
                                      QLatin1String(choice.key));
        plan.pictures.emplace(path, FramePicture{choice.design, palette,
                                                 QString::fromUtf8(choice.caption), choice.icon});
        return path;
    }
    QString background(Pattern pattern, PaletteId palette) {
        const QString path = QStringLiteral("backgrounds/%1-%2.png")
                                 .arg(QLatin1String(patternKey(pattern)),
                                      QLatin1String(palettes()[std::size_t(palette)].key));
        plan.pictures.emplace(path, BackgroundPicture{pattern, palette});
        return path;
    }
    // Only the rounded badge adds a suffix, which keeps it apart from the circle of the same icon
    // and palette. Any further shape would need a suffix of its own.
    QString logo(Icon icon, PaletteId palette, BadgeShape shape) {
        const QString path =
            QStringLiteral("logos/%1-%2%3.png")
                .arg(QLatin1String(iconKey(icon)),
                     QLatin1String(palettes()[std::size_t(palette)].key),
                     shape == BadgeShape::Rounded ? QStringLiteral("-square") : QString());
        plan.pictures.emplace(path, LogoPicture{icon, palette, shape});
        return path;
    }
    QString eye(EyeStyle style, PaletteId palette) {
        const QString path = QStringLiteral("eyes/%1-%2.png")
                                 .arg(QLatin1String(eyeStyleKey(style)),
                                      QLatin1String(palettes()[std::size_t(palette)].key));
        plan.pictures.emplace(path, EyePicture{style, palette});
        return path;
    }
    // GIFs live in "template/", where both GIF lookups search.
    QString animation(Motion motion, PaletteId palette) {
        // The palette is left out of the path, which works because each motion is asked for with
        // just the one palette from motionChoices(). Passing the code's own palette instead would
        // give one file several meanings.
        const QString path =
            QStringLiteral("template/%1.gif").arg(QLatin1String(motionKey(motion)));
        plan.pictures.emplace(path, AnimatedBackground{motion, palette});
        return path;
    }
};

// Everything decided about one template before it becomes JSON. An empty optional means the
// template goes without that part, and record derives its change flags from them. The gradient
// colours stay QColor until record spells them, while the background is already spelled because
// the framed looks write theirs by hand.
struct Dress {
    const char* inputType = "text";
    PaletteId palette = P::Graphite;
    QColor start, end;
    int foregroundType = 1; // 0 one colour, 1 linear gradient
    std::optional<std::string> backgroundColour;
    std::optional<QString> backgroundPicture;
    // Set together with framePicture: record reads the design from here as soon as there is a
    // frame picture.
    std::optional<FrameChoice> frame;
    std::optional<QString> framePicture;
    std::optional<QString> logo;
    std::optional<QString> eye;
    // All five are set or none, since record tests only the person and then reads the others.
    std::optional<QString> vcardPerson, vcardPhone, vcardMail, vcardCompany, vcardPlace;
};

json str(const QString& s) {
    return s.toStdString();
}

// Turns a Dress into the template's JSON. The ordered json type keeps keys as they are first
// assigned, so the order of the statements is the order in the output. The number serves as the id
// and also picks the colour spelling.
json record(qint64 number, const Dress& d) {
    const Palette& pal = palettes()[std::size_t(d.palette)];
    json t;
    t["id"] = number;
    t["foreChange"] = true;
    // A framed code lies transparent inside its picture, so its background is marked as not
    // changed, although a colour is still written further down.
    t["backChange"] = !d.framePicture.has_value();
    t["codeEyeChange"] = d.eye.has_value();
    t["codePointChange"] = false;
    t["textChange"] = d.frame.has_value();
    t["logoChange"] = d.logo.has_value();
    t["inputType"] = d.inputType;
    if (d.framePicture) {
        // Edges are stored as shares of the frame picture's size, so they hold at any scale. They
        // are edges and not widths: a code from 150 to 450 on a picture 600 wide gives a left of
        // 0.25 and a right of 0.75.
        const FrameLayout layout = frameLayout(d.frame->design);
        const double w = layout.size.width(), h = layout.size.height();
        json f;
        f["picName"] = str(*d.framePicture);
        f["cover"] = frameDesignKey(d.frame->design);
        f["frameLeft"] = fraction(layout.code.left(), w);
        f["frameTop"] = fraction(layout.code.top(), h);
        f["frameRight"] = fraction(layout.code.right(), w);
        f["frameBottom"] = fraction(layout.code.bottom(), h);
        f["textLeft"] = fraction(layout.caption.left(), w);
        f["textTop"] = fraction(layout.caption.top(), h);
        f["textRight"] = fraction(layout.caption.right(), w);
        f["textBottom"] = fraction(layout.caption.bottom(), h);
        t["frame"] = f;
    }
    if (d.vcardPerson) {
        json v;
        v["isVcard"] = true;
        v["namePic"] = str(*d.vcardPerson);
        v["telPic"] = str(*d.vcardPhone);
        v["companyPic"] = str(*d.vcardCompany);
        v["emailPic"] = str(*d.vcardMail);
        v["addressPic"] = str(*d.vcardPlace);
        // The three bands run down without touching: head from 0.06 to 0.16, second from 0.17 to
        // 0.23, content from 0.27 to 0.6. Move one and its neighbours' limits need checking.
        v["headLeft"] = 0.08;
        v["headTop"] = 0.06;
        v["headRight"] = 0.92;
        v["headBottom"] = 0.16;
        v["secondLeft"] = 0.08;
        v["secondTop"] = 0.17;
        v["secondRight"] = 0.92;
        v["secondBottom"] = 0.23;
        v["contentLeft"] = 0.12;
        v["contentTop"] = 0.27;
        v["contentRight"] = 0.92;
        v["contentBottom"] = 0.6;
        v["lineSpace"] = 8.0;
        v["imgSize"] = 28.0;
        v["contentSize"] = 16.0;
        v["isHeadCenter"] = true;
        v["isHeadBold"] = true;
        v["isCompanyHead"] = false;
        v["isCompanySecond"] = true;
        v["ImgColor"] = Planner::colour(pal.accent, number);
        v["textColor"] = Planner::colour(pal.ink, number);
        t["vCard"] = v;
    }
    if (d.logo)
        t["logo"] = json{{"picName", str(*d.logo)}};
    if (d.frame)
        t["text"] =
            json{{"text", d.frame->caption},
                 {"textColor", Planner::colour(Paint::textOn(pal.accent, pal.ink), number)}};
    // The end colour is written even for type 0, where the plain white look has set it equal to
    // the start. The angle is the same for all templates.
    json fg;
    fg["startColor"] = Planner::colour(d.start, number);
    fg["endColor"] = Planner::colour(d.end, number);
    fg["type"] = d.foregroundType;
    fg["angle"] = 45;
    t["foreground"] = fg;
    // Both dress functions set a background colour, so this ends up as an object. With neither
    // member set it would be written as null.
    json bg;
    if (d.backgroundColour)
        bg["color"] = *d.backgroundColour;
    if (d.backgroundPicture)
        bg["picName"] = str(*d.backgroundPicture);
    t["background"] = bg;
    json eye;
    // Both parts of the eye take the gradient's start, which both dress functions set to the
    // palette's ink.
    eye["innerColor"] = Planner::colour(d.start, number);
    eye["outerColor"] = Planner::colour(d.start, number);
    if (d.eye) {
        eye["picName"] = str(*d.eye);
        eye["innerPicName"] = str(*d.eye);
        eye["outerPicName"] = str(*d.eye);
    }
    eye["mirror"] = false;
    t["codeEye"] = eye;
    json point;
    // An explicit array, so that a template without an eye picture gets an empty list and not
    // null.
    point["type"] = 0;
    point["matrix"] = json::array();
    // The smallest QR code is 21 modules wide and a finder is 7, so the far finders begin at 21 -
    // 7 = 14. The fourth corner has no finder and gets no entry.
    if (d.eye) {
        // The three finder corners of the smallest code, each dressed with the eye picture.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{14, 0}, std::pair{0, 14}})
            point["matrix"].push_back(json{{"type", 1},
                                           {"arrayX", x},
                                           {"arrayY", y},
                                           {"codeTarget", "eye"},
                                           {"picName", str(*d.eye)}});
    }
    t["codePoint"] = point;
    return t;
}

// A still template: the `j`-th of its theme.
Dress stillDress(Planner& planner, const Theme& theme, ThemeIndex index, int j, qint64 number,
                 int& frameCount, int& logoCount, int& patternCount, int& eyeCount) {
    // The four counters belong to the theme and move on only when a template uses that kind of
    // picture. Cycling by j instead would skip some choices and repeat others, because a look's
    // slots are unevenly spaced. Classic has picture backgrounds at j = 2, 6 and 9, and the
    // counter gives them Linen, Grid and Facets in turn.
    const int looks = int(theme.looks.size());
    const Look look = theme.looks[std::size_t(j % looks)];
    Dress d;
    d.inputType = theme.inputType;
    // The extra j / looks shifts the palettes by one on each pass through the looks. Without it,
    // Classic with ten looks and five palettes would show White in Graphite every time; with it, j
    // = 10 gives 11 % 5 = 1, Midnight.
    d.palette = theme.palettes[std::size_t((j + j / looks) % int(theme.palettes.size()))];

    if (framed(look)) {
        // Frames share pictures: each caption design comes in at most three colourways.
        const int designs = int(theme.frames.size());
        // Only the first three palettes of a theme ever colour its frames, so their order in the
        // theme matters. Five designs make at most 15 frame pictures.
        const int colourways = std::min<int>(3, int(theme.palettes.size()));
        // Each pass through the designs moves every design on by one colourway. In Business, Card
        // comes at counts 0, 5 and 10, giving colourways 0, 1 and 2: Midnight, Ocean and Graphite.
        // This replaces the palette chosen above, so it must come before anything that reads
        // d.palette.
        d.frame = theme.frames[std::size_t(frameCount % designs)];
        d.palette =
            theme.palettes[std::size_t((frameCount / designs + frameCount % designs) % colourways)];
        d.framePicture = planner.framePicture(*d.frame, d.palette);
        ++frameCount;
    }
    const Palette& pal = palettes()[std::size_t(d.palette)];
    const Palette& partner =
        palettes()[std::size_t(theme.palettes[std::size_t((j + 1) % int(theme.palettes.size()))])];

    // Tints are the palette's light accent at a grey level every reader takes for light,
    // even around the large modules of a short code; the modules' second colour stays
    // as dark to them as the first is.
    const QColor lightTint = Paint::atLuma(pal.accent2, 0.9);
    const QColor strongTint = Paint::atLuma(pal.accent2, 0.82);
    const QColor deepAccent = Paint::mix(pal.accent, pal.ink, 0.65);

    // The defaults for all looks. The pattern looks keep this gradient between the two inks; the
    // others replace its end in the switch.
    d.start = pal.ink;
    d.end = pal.ink2;
    switch (look) {
    case Look::White:
        d.backgroundColour = Planner::colour(Qt::white, number);
        d.end = pal.ink;
        d.foregroundType = 0;
        break;
    case Look::Tint:
    case Look::Logo:
        // Odd positions get the stronger tint. With ten looks the slot alone settles it, as j and
        // its slot are then both odd or both even: Classic's Tint, in slot 3, is always strong.
        d.backgroundColour = Planner::colour(j % 2 ? strongTint : lightTint, number);
        d.end = deepAccent;
        break;
    case Look::Duotone:
        d.backgroundColour = Planner::colour(lightTint, number);
        d.end = Paint::mix(partner.accent, partner.ink, 0.6);
        break;
    case Look::Framed:
    case Look::FramedLogo:
        // Eight digits, the first two being a zero alpha, so the frame picture shows through. It
        // is written out directly and so does not vary in spelling with the number.
        d.backgroundColour = "00FFFFFF";
        d.end = deepAccent;
        break;
    case Look::Pattern:
    case Look::PatternLogo:
        // Seen only where no picture is found.
        d.backgroundColour = Planner::colour(lightTint, number);
        break;
    }
    if (withPattern(look)) {
        // The counter is read first and then moved on, so a theme starts with its first pattern.
        // The picture takes the template's own palette and so matches its inks.
        const Pattern pattern =
            theme.patterns[std::size_t(patternCount++ % int(theme.patterns.size()))];
        d.backgroundPicture = planner.background(pattern, d.palette);
    }
    if (withLogo(look)) {
        const Icon icon = theme.logos[std::size_t(logoCount++ % int(theme.logos.size()))];
        d.logo = planner.logo(icon, d.palette, theme.badge);
    }
    // Eye pictures dress the finders on the custom screen.
    if (!framed(look) && j % 3 == 0) {
        // The cast relies on EyeStyle having values from 0 to 4. Framed templates are passed over
        // without using up a style: in Classic, j = 18 is Framed, so the next style waits for j =
        // 21.
        const auto style = EyeStyle(eyeCount++ % 5);
        d.eye = planner.eye(style, d.palette);
    }
    // Every third Business template carries contact card pictures, whatever its look. They use
    // d.palette after a frame may have changed it, and they leave logoCount alone, so the theme's
    // logo rotation is not disturbed. Phone, for one, is also among the theme's logos and shares
    // its path with them.
    if (index == Business && j % 3 == 0) {
        d.vcardPerson = planner.logo(Icon::Person, d.palette, theme.badge);
        d.vcardPhone = planner.logo(Icon::Phone, d.palette, theme.badge);
        d.vcardMail = planner.logo(Icon::Mail, d.palette, theme.badge);
        d.vcardCompany = planner.logo(Icon::Briefcase, d.palette, theme.badge);
        d.vcardPlace = planner.logo(Icon::Pin, d.palette, theme.badge);
    }
    return d;
}

// An animated template: the `j`-th of the series, cycling through the GIFs.
Dress animatedDress(Planner& planner, int j, qint64 number) {
    const auto& choices = motionChoices();
    const MotionChoice& choice = choices[std::size_t(j % int(choices.size()))];
    // With 16 motions and 61 animated numbers the rounds run from 0 to 3, the last one stopping
    // after 13. For j = 17 the motion is the second, Hearts, in round 1.
    const int round = j / int(choices.size());
    // Each round through the GIFs dresses the code differently.
    static const PaletteId inks[] = {P::Graphite, P::Midnight, P::Grape, P::Forest};
    Dress d;
    d.inputType = "text";
    // Round 0 uses the GIF's own colours; later rounds keep the GIF and change the ink, with
    // Midnight in round 1, Grape in 2 and Forest in 3.
    d.palette = round == 0 ? choice.palette : inks[round % 4];
    const Palette& pal = palettes()[std::size_t(d.palette)];
    const Palette& gifPalette = palettes()[std::size_t(choice.palette)];
    d.start = pal.ink;
    d.end = pal.ink2;
    // Taken from the GIF's palette and not the code's, so that it goes with the animation in every
    // round.
    d.backgroundColour = Planner::colour(gifPalette.paper, number);
    d.backgroundPicture = planner.animation(choice.motion, choice.palette);
    // Round 0 has no extras, round 1 a logo, round 2 an eye picture and round 3 both. The logo
    // follows the GIF's palette, the eye the code's.
    if (round == 1 || round == 3)
        d.logo = planner.logo(choice.logo, choice.palette, BadgeShape::Circle);
    if (round >= 2)
        d.eye = planner.eye(EyeStyle(j % 5), d.palette);
    return d;
}

json names(const Names& n) {
    return json{{"en", n.en}, {"es", n.es}, {"fr", n.fr}, {"de", n.de}};
}

// Starts as an explicit array, so a category without members is written as an empty list and not
// as null.
json entries(const std::vector<qint64>& numbers) {
    json list = json::array();
    for (qint64 n : numbers)
        list.push_back(json{{"id", n}});
    return list;
}

} // namespace

// The numbers to plan, in ascending order: 655 stills followed by 61 animated ones. A still's look
// depends on its place in this list, so adding or dropping a number changes every still after it.
std::vector<qint64> shippedTemplateNumbers() {
    // Both ends are included, so a lone number is written twice. Ranges must not overlap: a
    // repeated number would be listed twice, and its second record would replace the first.
    static const std::pair<qint64, qint64> ranges[] = {
        {100001, 100016}, {100019, 100032}, {100034, 100039}, {100041, 100065}, {100067, 100097},
        {100100, 100100}, {100103, 100144}, {100148, 100161}, {100163, 100163}, {100165, 100172},
        {100175, 100175}, {100177, 100181}, {100184, 100365}, {100367, 100370}, {100372, 100608},
        {100610, 100627}, {100638, 100687}, {200001, 200061},
    };
    std::vector<qint64> numbers;
    for (auto [first, last] : ranges)
        for (qint64 n = first; n <= last; ++n)
            numbers.push_back(n);
    return numbers;
}

PackPlan makePackPlan() {
    Planner planner;
    const auto& themes = stillThemes();
    const std::size_t themeCount = themes.size();

    std::vector<std::vector<qint64>> stillMembers(themeCount);
    std::vector<std::vector<qint64>> animatedMembers(themeCount);
    std::vector<qint64> animated;
    // One counter of each kind per theme, all starting at zero. They live here because they must
    // carry over from one stillDress call to the next.
    std::vector<int> frameCount(themeCount), logoCount(themeCount), patternCount(themeCount),
        eyeCount(themeCount);

    int stillIndex = 0, animatedIndex = 0;
    for (qint64 number : shippedTemplateNumbers()) {
        // Animated numbers are counted apart, so they do not use up places in the rotation of the
        // still themes.
        if (number >= 200000) {
            const int j = animatedIndex++;
            planner.plan.templates[number] = record(number, animatedDress(planner, j, number));
            animated.push_back(number);
            // The same index as in animatedDress, so the template lands in the theme that belongs
            // to the GIF it was given.
            const auto& choice = motionChoices()[std::size_t(j) % motionChoices().size()];
            animatedMembers[std::size_t(choice.alsoIn)].push_back(number);
            continue;
        }
        // Neighbouring numbers go to different themes, so every theme spans the range.
        const std::size_t t = std::size_t(stillIndex) % themeCount;
        // Gaps between numbers do not count, only the place in the list. 100019 is the seventeenth
        // number, so stillIndex is 16: theme 16 % 11 = 5, Food, and j = 16 / 11 = 1, its second
        // look. The 655 stills give the first six themes 60 each and the other five 59.
        const int j = stillIndex / int(themeCount);
        ++stillIndex;
        const Dress dress = stillDress(planner, themes[t], ThemeIndex(t), j, number, frameCount[t],
                                       logoCount[t], patternCount[t], eyeCount[t]);
        planner.plan.templates[number] = record(number, dress);
        stillMembers[t].push_back(number);
    }

    // Taken from the finished records themselves, so the list cannot name a template that has
    // none.
    json ids = json::array();
    for (const auto& [number, unused] : planner.plan.templates)
        ids.push_back(number);
    planner.plan.templateList = json{{"id", ids}};

    // Category order: Classic, Animated, then the themes. Animated templates also
    // appear in their theme, one after every five stills.
    json list = json::array();
    // Counted up inside addCategory, so the order of the calls sets the ids: Classic 1, Animated
    // 2, Business 3 and so on to Patterns with 12.
    int categoryId = 1;
    auto addCategory = [&](const Names& n, const std::vector<qint64>& numbers) {
        list.push_back(
            json{{"id", categoryId++}, {"nameMap", names(n)}, {"list", entries(numbers)}});
    };
    // Reads the member lists by reference, so it may run only once the loop over the numbers has
    // filled them.
    auto themed = [&](std::size_t t) {
        std::vector<qint64> out;
        std::size_t a = 0;
        for (std::size_t i = 0; i < stillMembers[t].size(); ++i) {
            out.push_back(stillMembers[t][i]);
            // Classic has 60 stills and four Sunburst templates, so 200006 follows its fifth still
            // and the other three come after the tenth, fifteenth and twentieth.
            if (i % 5 == 4 && a < animatedMembers[t].size())
                out.push_back(animatedMembers[t][a++]);
        }
        // Adds whatever found no slot above, so no animated template is lost from its theme.
        // Nature has 59 stills, which make 11 slots, but 16 animated templates, so its last five
        // follow here.
        for (; a < animatedMembers[t].size(); ++a)
            out.push_back(animatedMembers[t][a]);
        return out;
    };
    addCategory(themes[Classic].names, themed(Classic));
    addCategory({"Animated", "Animados", "Animés", "Animiert"}, animated);
    // Starts at 1 because Classic, theme 0, was already added ahead of the animated category.
    for (std::size_t t = 1; t < themeCount; ++t)
        addCategory(themes[t].names, themed(t));
    planner.plan.categories = json{{"list", list}};
    // The plan is a member of a local object, which a plain return would copy; the explicit move
    // avoids copying all records and pictures.
    return std::move(planner.plan);
}
