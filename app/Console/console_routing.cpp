/*
 * Sorts a request to one of four screens by its words, file names and attached skills, and builds
 * the texts the console shows around it. routeFor first asks isVideoRequest, then looks for single
 * words through hasWord, which splits the text and compares each word with a keyword and its
 * inflections. The functions keep no state, so the same input gives the same answer.
 */
#include "Console/console_routing.h"
#include "Theme/brand_colors.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace console_routing {

namespace {

const QStringList kVideoWords = {u"video"_s, u"short"_s, u"reel"_s, u"tiktok"_s,
                                 u"edit"_s,  u"timeline"_s, u"cut"_s, u"audiogram"_s};
const QStringList kVideoExtensions = {u".mp4"_s, u".mov"_s, u".mkv"_s};
const QStringList kVideoSkills = {u"Multi-Track Timeline"_s, u"Viral Remaker"_s, u"Kinetic Captions"_s};

QStringList wordsOf(const QString &text)
{
    // Splits at runs of anything but letters and digits of any script: "16:9 Reel!" gives "16",
    // "9" and "reel".
    static const QRegularExpression separators(u"[^\\p{L}\\p{N}]+"_s);
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

// For the keyword "cut", "cuts" leaves "s", a listed ending. "cutting" leaves "ting", which is not
// listed, but its first letter repeats the keyword's last one and the remaining "ing" is listed.
// The keyword must be lower case, like the words, and not empty, because its last character is
// read.
bool inflectionOf(const QString &word, const QString &keyword)
{
    if (!word.startsWith(keyword))
        return false;
    const QString rest = word.mid(keyword.size());
    static const QStringList endings = {QString(), u"s"_s, u"es"_s, u"ed"_s, u"ing"_s, u"er"_s, u"ers"_s};
    if (endings.contains(rest))
        return true;
    // A doubled last consonant: "cutting", "cutter".
    const QChar last = keyword.back();
    return rest.size() > 1 && rest.front() == last && endings.contains(rest.mid(1));
}

} // namespace

QString pageName(Target target)
{
    switch (target) {
    case Target::hookTool: return u"HookGeneratorPage"_s;
    case Target::scriptTool: return u"ScriptGeneratorPage"_s;
    case Target::timelineEditor: return u"MultiTrackTimelineEditorPage"_s;
    case Target::platformPicker: return u"PlatformPickerPage"_s;
    }
    return {};
}

bool hasWord(const QString &text, const QString &keyword)
{
    for (const QString &word : wordsOf(text)) {
        if (inflectionOf(word, keyword))
            return true;
    }
    return false;
}

bool isVideoRequest(const QString &text, const QStringList &fileNames, const QStringList &skills)
{
    for (const QString &word : kVideoWords) {
        if (hasWord(text, word))
            return true;
    }
    for (const QString &name : fileNames) {
        for (const QString &extension : kVideoExtensions) {
            if (name.endsWith(extension, Qt::CaseInsensitive))
                return true;
        }
    }
    for (const QString &skill : kVideoSkills) {
        if (skills.contains(skill))
            return true;
    }
    return false;
}

Target routeFor(const QString &text, const QStringList &fileNames, const QStringList &skills)
{
    const bool video = isVideoRequest(text, fileNames, skills);
    // Video wins over the other words: without files or skills, "a hook for my reel" opens the
    // timeline editor and "a hook for my thread" the hook tool. A text with both "hook" and
    // "script" goes to the hook tool.
    if (video)
        return Target::timelineEditor;
    if (hasWord(text, u"hook"_s))
        return Target::hookTool;
    if (hasWord(text, u"script"_s))
        return Target::scriptTool;
    return Target::platformPicker;
}

QString improvedPrompt(const QString &trimmedText, const QString &platform, const QString &aspect)
{
    if (trimmedText.isEmpty())
        return u"Create a high-retention "_s + aspect + u" video optimized for "_s + platform
            + u": Start with a 3-second curiosity-gap hook, overlay bold kinetic captions with animated highlight "
              "keywords, cut to high-energy B-roll every 2.5 seconds, and conclude with an engaging CTA."_s;
    // The arg call binds to the last literal alone, before the + is applied, so a "%1" typed by
    // the user stays as it is.
    return trimmedText + u"\n\n[Optimized for "_s + platform + u" · "_s + aspect
        + u"]: Add dynamic zoom cuts on key phrases, kinetic pop subtitles with accent colors (%1 to %2), "
          "remove awkward silences, and layer subtle ambient lofi background music."_s
              .arg(brand_colors::captionAccentFrom(), brand_colors::captionAccentTo());
}

QString chipFileName(const QString &name)
{
    // "interview-final-cut.mp4" has 23 characters and becomes "interview-final-c…", which is 18.
    return name.size() > 20 ? name.left(17) + u"…"_s : name;
}

} // namespace console_routing
