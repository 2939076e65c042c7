#include "test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Colour comes from the theme alone: the theme's style sheet gives classes their look, painted
// widgets read the active colours, and the frame is the one place that makes a widget a page.
enum class StyleRule {
    SheetColour,    // a per-widget style sheet that carries a colour
    HexColour,      // a quoted hex colour outside Theme/
    PageScaffold,   // a widget given the page class outside the page frame
};

const char *describeStyle(StyleRule rule)
{
    switch (rule) {
    case StyleRule::SheetColour:
        return "a per-widget style sheet carries a colour: give the widget a class of the theme's style sheet";
    case StyleRule::HexColour:
        return "a quoted hex colour outside Theme/: take it from the theme's colours or tokens";
    case StyleRule::PageScaffold:
        return "a page scaffold outside the frame: build the page on PageFrame";
    }
    return "";
}

// A source with its comments blanked and its string literals apart, lines kept.
struct Lexed {
    QString code;      // comments blanked, string contents kept
    QString bare;      // comments and string contents blanked: parentheses counted on it match
    struct Literal {
        int line;
        qsizetype at;  // offset in `code` of the opening quote
        QString text;
    };
    QList<Literal> literals;
};

Lexed lexStyleSource(const QString &source)
{
    Lexed out;
    out.code = source;
    out.bare = source;
    int line = 1;
    const qsizetype n = source.size();
    auto blank = [&](QString &s, qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            if (s[k] != u'\n')
                s[k] = u' ';
        }
    };
    auto countLines = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            line += source[k] == u'\n';
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source[i];
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c == u'/' && next == u'/') {
            const qsizetype end = source.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            blank(out.code, i, stop);
            blank(out.bare, i, stop);
            i = stop;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = source.indexOf(u"*/"_s, i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            blank(out.code, i, stop);
            blank(out.bare, i, stop);
            countLines(i, stop);
            i = stop;
        } else if (c == u'\'' && !(i > 0 && source[i - 1].isDigit())) {
            // A character literal; a digit separator (1'000) is not one.
            qsizetype k = i + 1;
            while (k < n && source[k] != u'\'' && source[k] != u'\n')
                k += source[k] == u'\\' ? 2 : 1;
            i = qMin(n, k + 1);
        } else if (c == u'"') {
            const bool raw = i > 0 && source[i - 1] == u'R';
            qsizetype contentFrom = i + 1;
            qsizetype contentTo = 0;
            qsizetype stop = 0;
            if (raw) {
                const qsizetype open = source.indexOf(u'(', i);
                const QString closing = u')' + source.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = source.indexOf(closing, open);
                contentFrom = open + 1;
                contentTo = end < 0 ? n : end;
                stop = end < 0 ? n : end + closing.size();
            } else {
                qsizetype k = i + 1;
                while (k < n && source[k] != u'"' && source[k] != u'\n')
                    k += source[k] == u'\\' ? 2 : 1;
                contentTo = qMin(n, k);
                stop = qMin(n, k + 1);
            }
            out.literals.append({line, i, source.mid(contentFrom, contentTo - contentFrom)});
            blank(out.bare, contentFrom, contentTo);
            countLines(i, stop);
            i = stop;
        } else {
            ++i;
        }
    }
    return out;
}

// A hex colour as style sheets and QColor read it: #rgb, #rgba, #rrggbb or #aarrggbb, not part of
// a name (an object selector such as QFrame#card) nor an entity.
const QRegularExpression &hexColourPattern()
{
    static const QRegularExpression hex(uR"re((?<![\w&#])#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3,4})(?![\w]))re"_s);
    return hex;
}

// Whether the text of a style sheet gives something a colour: a hex or functional colour, or a
// colour property whose value is more than transparent, none, widths and line styles.
bool sheetCarriesColour(const QString &sheet)
{
    if (hexColourPattern().match(sheet).hasMatch())
        return true;
    static const QRegularExpression functional(uR"re(\b(?:rgba?|hsla?|hsva?|qlineargradient|qradialgradient|qconicalgradient|palette)\s*\()re"_s);
    if (functional.match(sheet).hasMatch())
        return true;
    static const QRegularExpression property(
        uR"re((?<![\w-])(color|background|background-color|border|border-(?:top|bottom|left|right)|border(?:-(?:top|bottom|left|right))?-color|outline|outline-color|selection-color|selection-background-color|alternate-background-color|gridline-color)\s*:\s*([^;}]*))re"_s);
    static const QRegularExpression plain(uR"re(^(?:transparent|none|inherit|solid|dashed|dotted|0|[0-9.]+(?:px|pt|em)?)$)re"_s);
    for (auto it = property.globalMatch(sheet); it.hasNext();) {
        const QStringList words = it.next().captured(2).split(QRegularExpression(u"[\\s,]+"_s), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            if (!plain.match(word).hasMatch())
                return true;
        }
    }
    return false;
}

struct StyleSite {
    QString file;
    int line = 0;
    StyleRule rule;
};

int lineAt(const QString &text, qsizetype offset)
{
    return int(QStringView(text).left(offset).count(u'\n')) + 1;
}

// The sites of one source file (its path relative to app/) that break a rule.
QList<StyleSite> styleSitesOf(const QString &path, const QString &source)
{
    QList<StyleSite> sites;
    const Lexed lexed = lexStyleSource(source);
    const bool theme = path.startsWith(u"Theme/");

    if (!theme) {
        static const QRegularExpression call(uR"re(\bsetStyleSheet\s*\()re"_s);
        for (auto it = call.globalMatch(lexed.bare); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            qsizetype end = match.capturedEnd();
            for (int depth = 1; end < lexed.bare.size() && depth > 0; ++end)
                depth += lexed.bare[end] == u'(' ? 1 : lexed.bare[end] == u')' ? -1 : 0;
            QString sheet;
            for (const Lexed::Literal &literal : lexed.literals) {
                if (literal.at >= match.capturedStart() && literal.at < end)
                    sheet += literal.text + u' ';
            }
            // A colour's name put into the text is a colour too.
            static const QRegularExpression colourName(uR"re(\.name\s*\()re"_s);
            const QString code = lexed.bare.mid(match.capturedStart(), end - match.capturedStart());
            if (sheetCarriesColour(sheet) || colourName.match(code).hasMatch())
                sites.append({path, lineAt(source, match.capturedStart()), StyleRule::SheetColour});
        }
        for (const Lexed::Literal &literal : lexed.literals) {
            if (lexed.bare.lastIndexOf(u'\n', literal.at) < lexed.bare.lastIndexOf(u"#include"_s, literal.at))
                continue;   // an include's file name
            for (auto it = hexColourPattern().globalMatch(literal.text); it.hasNext(); it.next())
                sites.append({path, literal.line, StyleRule::HexColour});
        }
    }

    if (path != u"UI/Layout/page_frame.cpp") {
        static const QRegularExpression classCall(uR"re(\b(?:addClass|setClass|toggleClass)\s*\()re"_s);
        static const QRegularExpression pageClass(uR"re((?:^|\s)page(?:\s|$))re"_s);
        for (auto it = classCall.globalMatch(lexed.bare); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            qsizetype end = match.capturedEnd();
            for (int depth = 1; end < lexed.bare.size() && depth > 0; ++end)
                depth += lexed.bare[end] == u'(' ? 1 : lexed.bare[end] == u')' ? -1 : 0;
            for (const Lexed::Literal &literal : lexed.literals) {
                if (literal.at >= match.capturedStart() && literal.at < end && pageClass.match(literal.text).hasMatch()) {
                    sites.append({path, lineAt(source, match.capturedStart()), StyleRule::PageScaffold});
                    break;
                }
            }
        }
    }
    return sites;
}

QList<StyleSite> styleSitesOfApp()
{
    const QDir app(QStringLiteral(VANTREL_APP_SOURCE_DIR));
    QStringList files;
    QDirIterator it(app.path(), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(app.relativeFilePath(it.next()));
    files.sort();
    QList<StyleSite> sites;
    for (const QString &file : std::as_const(files)) {
        QFile source(app.filePath(file));
        if (!source.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << qPrintable(source.fileName());
            continue;
        }
        sites += styleSitesOf(file, QString::fromUtf8(source.readAll()));
    }
    return sites;
}

// Today's sites, per file and rule. The list only shrinks: a screen moved onto the frame and the
// theme's classes takes its line out, and a count that fell must be lowered with it. Pages/ (and
// the folders that follow it), Growth/, Publishing/ and VideoTools/ are to have none.
struct StyleException {
    const char *file;
    StyleRule rule;
    int count;
};
constexpr StyleRule kSheet = StyleRule::SheetColour;
constexpr StyleRule kHex = StyleRule::HexColour;
constexpr StyleRule kPage = StyleRule::PageScaffold;
const StyleException kStyleExceptions[] = {
    // A sample video title's "#104", not a colour: by its text alone it cannot be told from a sheet piece such as "1px solid #333".
    {"Services/State/email_notification_settings_service.cpp", kHex, 1},
    // A brand palette's fallback colours are data handed to the workspace, the same in both themes.
    {"Services/State/image_palette_extractor_service.cpp", kHex, 4},
    // The white cut-outs inside glyphs filled in currentColor belong to the glyph's drawing.
    {"UI/icons.cpp", kHex, 8},
};

using StyleKey = std::pair<QString, StyleRule>;

std::map<StyleKey, int> listedStyleExceptions()
{
    std::map<StyleKey, int> listed;
    for (const StyleException &e : kStyleExceptions)
        listed[{QString::fromLatin1(e.file), e.rule}] += e.count;
    return listed;
}

std::map<StyleKey, QList<int>> styleSitesByKey(const QList<StyleSite> &sites)
{
    std::map<StyleKey, QList<int>> byKey;
    for (const StyleSite &site : sites)
        byKey[{site.file, site.rule}].append(site.line);
    return byKey;
}

class StyleSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        _sites = styleSitesOfApp();
        // A wrong folder would find nothing and pass.
        ASSERT_FALSE(_sites.isEmpty()) << VANTREL_APP_SOURCE_DIR;
    }
    QList<StyleSite> _sites;
};

TEST_F(StyleSources, ColourComesOnlyFromTheThemeAndPagesStandOnTheFrame)
{
    const std::map<StyleKey, int> listed = listedStyleExceptions();
    for (const auto &[key, lines] : styleSitesByKey(_sites)) {
        const auto found = listed.find(key);
        const int allowed = found == listed.end() ? 0 : found->second;
        if (lines.size() <= allowed)
            continue;
        for (const int line : lines) {
            ADD_FAILURE() << qPrintable(key.first) << ':' << line << ": " << describeStyle(key.second)
                          << " (" << lines.size() << " in the file, " << allowed << " listed)";
        }
    }
}

TEST_F(StyleSources, EveryListedExceptionStillOccursAsOftenAsListed)
{
    const std::map<StyleKey, QList<int>> byKey = styleSitesByKey(_sites);
    for (const auto &[key, count] : listedStyleExceptions()) {
        const auto found = byKey.find(key);
        const int occurring = found == byKey.end() ? 0 : int(found->second.size());
        if (occurring == 0) {
            ADD_FAILURE() << qPrintable(key.first) << " no longer has any site of: " << describeStyle(key.second)
                          << ": drop it from the exceptions";
        } else {
            EXPECT_LE(count, occurring) << qPrintable(key.first) << ": " << describeStyle(key.second);
            EXPECT_GE(count, occurring) << qPrintable(key.first) << " (" << describeStyle(key.second)
                                        << ") has fewer sites than listed: lower its count to " << occurring;
        }
    }
}

TEST(StyleRules, SheetsCarryAColourOrNot)
{
    const struct {
        const char *sheet;
        bool colour;
    } cases[] = {
        {"color: #fff;", true},
        {"QLabel { color: %1; }", true},
        {"background: rgba(0, 0, 0, 40); border-radius: 8px;", true},
        {"QFrame#spamHint { background: %1; border-radius: 12px; }", true},
        {"border: 1px solid %2;", true},
        {"border: %2; border-radius: 12px;", true},
        {"color: white;", true},
        {"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 red, stop:1 blue);", true},
        {"border-bottom-color: %1", true},
        {"background: transparent; border: none;", false},
        {"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }", false},
        {"border-radius: 12px; padding: 14px 24px;", false},
        {"border: 0; font-size: 20px; font-weight: 700;", false},
        {"QFrame#card { border-width: 2px; }", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sheetCarriesColour(QString::fromLatin1(c.sheet)), c.colour) << c.sheet;
}

TEST(StyleRules, SitesAreFoundInCodeNotInCommentsOrNames)
{
    const struct {
        const char *name;
        const char *path;
        const char *source;
        QList<std::tuple<int, StyleRule>> sites;
    } cases[] = {
        {"sheet over two lines", "Chat/a.cpp",
         "void f() {\n  w->setStyleSheet(u\"QLabel { color: %1; }\"_s\n      .arg(c.name()));\n}\n",
         {{2, kSheet}}},
        {"a colour's name argued into a sheet without a colour word", "Chat/a.cpp",
         "w->setStyleSheet(sheetOf(colours.primary.name()));\n", {{1, kSheet}}},
        {"a sheet without colour", "Chat/a.cpp", "w->setStyleSheet(u\"border-radius: 8px;\"_s);\n", {}},
        {"a hex colour quoted", "Chat/a.cpp", "const QColor c(u\"#7C3AED\"_s);\n", {{1, kHex}}},
        {"a hex sheet counts as both", "Chat/a.cpp", "w->setStyleSheet(\"color: #abc\");\n", {{1, kSheet}, {1, kHex}}},
        {"an object selector is no colour", "Chat/a.cpp", "w->setStyleSheet(u\"QFrame#bad { border: none; }\"_s);\n", {}},
        {"comments and includes are skipped", "Chat/a.cpp",
         "#include \"#abc.h\"\n// w->setStyleSheet(\"color: #fff\");\n/* \"#ffffff\" */\nint x = 1'000;\n", {}},
        {"the theme may name colours", "Theme/app_colors.cpp", "const QColor c(u\"#7C3AED\"_s);\n", {}},
        {"a raw string sheet", "Chat/a.cpp", "w->setStyleSheet(uR\"(QLabel { background: %1; })\"_s.arg(x));\n",
         {{1, kSheet}}},
        {"the page class by hand", "Growth/a.cpp", "style::addClass(this, u\"page\"_s);\nstyle::setClass(p, u\"card page-title\"_s);\n",
         {{1, kPage}}},
        {"among other classes", "Growth/a.cpp", "style::setClass(p, u\"page dim\"_s);\n", {{1, kPage}}},
        {"the frame itself", "UI/Layout/page_frame.cpp", "style::setClass(page, u\"page\"_s);\n", {}},
    };
    for (const auto &c : cases) {
        QList<std::tuple<int, StyleRule>> found;
        for (const StyleSite &site : styleSitesOf(QString::fromLatin1(c.path), QString::fromLatin1(c.source)))
            found.append({site.line, site.rule});
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.sites) << c.name;
    }
}

} // namespace
