/*
 * Declares six form pages built on TextToolPage, which turn what the user typed and picked into a
 * JSON request and, once a result is back, into a history entry. Typed text stays in the VField
 * widgets, while picked options are copied into optional members through the setters.
 * requestBody() is const and gives the body for the page's state; the public generate method is
 * the entry point for a run. historyEntry() is handed the result together with the request, and
 * savePlatform() supplies the platform where a page has one to report.
 */
#pragma once

#include "TextTools/text_tool_page.h"

#include <optional>

// The pages hold and return pointers to these three types, so forward declarations are enough here
// and their headers stay out of every file that includes this one. Code that calls something
// through promptField() or a similar accessor must include the field's own header.
class VDropdown;
class VField;
class PlatformLimitCounter;

// The writing tools that follow a backend job; each holds only its form and its request.

class ScriptGeneratorPage final : public TextToolPage {
    Q_OBJECT
public:
    // Static, so one list serves all instances. It is filled at program start, and the order
    // between source files is not fixed by the language, so another file's static initialiser must
    // not read it.
    static const QStringList platformOptions;
    static const QStringList contentTypeOptions;
    // Explicit keeps a bare QWidget pointer from turning into a page by accident. With no parent,
    // Qt deletes nothing on the caller's behalf, so the caller has to own the page or give it a
    // parent later.
    explicit ScriptGeneratorPage(QWidget *parent = nullptr);
    QJsonObject requestBody() const override;
    // An ordinary member and not a slot: connect to it by member pointer, because a string-based
    // connect or a call by name would not find it.
    void generateScripts();

    // Hands out the page's own field, not a copy: typing or setting text through it changes the
    // form, even though the accessor is const. The pointer is borrowed, must not be deleted, and
    // is good for no longer than the field itself.
    VField *promptField() const { return _prompt; }
    VField *languageField() const { return _language; }
    void setPlatform(std::optional<QString> platform);
    // Stores the choice and nothing more: it starts no request, redraws no picker and does not
    // compare the value with contentTypeOptions. Passing std::nullopt takes the choice back.
    void setContentType(std::optional<QString> type) { _contentType = std::move(type); }
    // The number is kept as given, without a range check, so the caller must pass a sensible count
    // of minutes. After setDuration(5) the starting value of 10 is gone until it is set again.
    void setDuration(int minutes) { _duration = minutes; }
    QString model() const { return _model; }
    // What the creation console hands over: its request, and its platform as the console names
    // it ("X (Twitter)"), shown as this form's own entry when it has one.
    void startFrom(const QString &prompt, const QString &platform);

protected:
    // The request comes in as an argument because the form stays editable: if the prompt is
    // changed after a run starts, the fields no longer describe the result, but the request passed
    // here still can.
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;
    // Reads the member at the moment of the call, not at the moment the request was built. With no
    // platform set it returns an empty optional, which callers must check before using the value.
    std::optional<QString> savePlatform() const override { return _platform; }

private:
    // Null until the form is built, so nothing may go through these pointers before that. The
    // class declares no destructor to free them; their lifetime has to come from Qt's parent and
    // child ownership.
    VField *_prompt = nullptr;
    VField *_language = nullptr;
    VDropdown *_platformPicker = nullptr;
    PlatformLimitCounter *_counter = nullptr;
    // An empty optional means that nothing was chosen, which is a different state from a chosen
    // but empty string. Test has_value() before reading it.
    std::optional<QString> _platform;
    std::optional<QString> _contentType;
    // Starting value, readable through model(); no public setter is declared for it.
    QString _model = QStringLiteral("gemini-3.8-flash");
    // In minutes, the unit setDuration() takes; a page nobody has adjusted stands at 10.
    int _duration = 10;
};

// Has no platform of its own and does not override savePlatform(), so the base class's answer
// applies to ideas that are saved.
class IdeasGeneratorPage final : public TextToolPage {
    Q_OBJECT
public:
    explicit IdeasGeneratorPage(QWidget *parent = nullptr);
    QJsonObject requestBody() const override;
    void generateIdeas();
    // Borrowed like the script page's fields: the page's form keeps the widget, and the caller may
    // fill or read it.
    VField *topicField() const { return _topic; }
    void setContentType(std::optional<QString> type) { _contentType = std::move(type); }

protected:
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;

private:
    VField *_topic = nullptr;
    std::optional<QString> _contentType;
    // Separate from the script page's member of the same name. They start from the same text, but
    // changing the literal in one class leaves the other as it was, so a change meant for both
    // must be made twice.
    QString _model = QStringLiteral("gemini-3.8-flash");
};

// The smallest form here together with the ideas page: one field and an optional type. It keeps
// neither a model nor a platform, so code shared with the script page cannot count on model()
// being there.
class DescriptionGeneratorPage final : public TextToolPage {
    Q_OBJECT
public:
    explicit DescriptionGeneratorPage(QWidget *parent = nullptr);
    QJsonObject requestBody() const override;
    void generateDescription();
    VField *postField() const { return _post; }
    void setContentType(std::optional<QString> type) { _contentType = std::move(type); }

protected:
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;

private:
    VField *_post = nullptr;
    std::optional<QString> _contentType;
};

// Has a platform like the script page, but no length counter and no duration, so a change of
// platform has fewer things to keep in step here.
class HookGeneratorPage final : public TextToolPage {
    Q_OBJECT
public:
    explicit HookGeneratorPage(QWidget *parent = nullptr);
    QJsonObject requestBody() const override;
    // Public in spite of the leading underscore, so code outside the class may start a run with
    // it. It is no slot either: connect by member pointer.
    void _generate();
    VField *ideaField() const { return _idea; }
    // Changes the stored platform but does not touch _platformPicker. When the call does not come
    // from the picker itself, the picker has to be set as well, or the form shows one platform
    // while savePlatform() reports another.
    void setPlatform(std::optional<QString> platform) { _platform = std::move(platform); }
    // The style is not checked against any list here; std::nullopt clears it.
    void setStyle(std::optional<QString> style) { _style = std::move(style); }
    // As the script writer's.
    void startFrom(const QString &prompt, const QString &platform);

protected:
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;
    // Empty until a platform is set, and read afresh on each call, so two calls around a
    // setPlatform() can give different answers.
    std::optional<QString> savePlatform() const override { return _platform; }

private:
    VField *_idea = nullptr;
    // Kept as a member so that the page can still reach the picker after the form is built. The
    // style has no such member: its value is all that is remembered.
    VDropdown *_platformPicker = nullptr;
    std::optional<QString> _platform;
    std::optional<QString> _style;
};

// The platform is not a choice on this form, so there is no platform member and no setter, and
// savePlatform() never returns an empty optional. Moving titles to another platform means changing
// that override, not the form's state.
class TitleGeneratorPage final : public TextToolPage {
    Q_OBJECT
public:
    explicit TitleGeneratorPage(QWidget *parent = nullptr);
    QJsonObject requestBody() const override;
    void _generate();
    VField *topicField() const { return _topic; }
    // A second field beside the topic. Each has its own accessor, so a caller that prefills the
    // form has to set the two separately.
    VField *keywordsField() const { return _keywords; }
    // Replaces the whole choice; an earlier style is not kept, and std::nullopt leaves the page
    // with no style.
    void setStyle(std::optional<QString> style) { _style = std::move(style); }

protected:
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;
    // Titles are written for YouTube.
    std::optional<QString> savePlatform() const override { return QStringLiteral("YouTube"); }

private:
    VField *_topic = nullptr;
    VField *_keywords = nullptr;
    std::optional<QString> _style;
};

// Keeps a style but neither a platform nor a model, and leaves savePlatform() to the base class,
// so a saved edit carries whatever platform the base reports.
class EditingAssistantPage final : public TextToolPage {
    Q_OBJECT
public:
    explicit EditingAssistantPage(QWidget *parent = nullptr);
    QJsonObject requestBody() const override;
    void _generate();
    // Gives access to the live text of the form. Text put in through it replaces what the user
    // sees, so a caller should not write to it without meaning to.
    VField *scriptField() const { return _script; }
    void setStyle(std::optional<QString> style) { _style = std::move(style); }

protected:
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;

private:
    VField *_script = nullptr;
    // Starts empty, so the page must cope with a run for which no style was ever set.
    std::optional<QString> _style;
};
