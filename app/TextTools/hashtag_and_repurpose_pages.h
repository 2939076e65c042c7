#pragma once

#include "TextTools/text_tool_page.h"

#include <QFrame>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QPushButton;
class VField;

// The hashtags of a result as chips to select and copy.
class _HashtagResultCard final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 2000;
    explicit _HashtagResultCard(QString text, QWidget *parent = nullptr);

    // The pieces of the text between runs of white space, in order, repeats kept.
    static QStringList tagsOf(const QString &text);
    QStringList _tags() const { return tagsOf(_text); }
    const QStringList &selected() const { return _selected; }
    bool allSelected() const;
    void toggle(const QString &tag);
    void _toggleAll();
    void _copyAll();
    void _copySelected();
    bool copiedAll() const { return _copiedAll; }
    bool copiedSelected() const { return _copiedSelected; }

private:
    void refresh();
    // Copies the text and shows the copied look of one button for a while.
    void copyShowingConfirmation(const QString &text, bool _HashtagResultCard::*copied);

    QString _text;
    QStringList _selected;  // in the order the tags were added
    bool _copiedAll = false;
    bool _copiedSelected = false;
    QList<QPushButton *> _chips;
    QPushButton *_toggleAllButton = nullptr;
    QPushButton *_copyAllButton = nullptr;
    QPushButton *_copySelectedButton = nullptr;
    QLabel *_hint = nullptr;
};

class HashtagGeneratorPage final : public TextToolPage {
    Q_OBJECT
public:
    explicit HashtagGeneratorPage(QWidget *parent = nullptr);
    QJsonObject requestBody() const override;
    void generateHashtags();
    VField *descriptionField() const { return _description; }
    void setHashtagCount(double count) { _hashtagCount = count; }

protected:
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;
    // Failures show in an error strip; a result as chips.
    QWidget *resultView(const QString &text) override;

private:
    VField *_description = nullptr;
    double _hashtagCount = 20;
};

class ContentRepurposingPage final : public TextToolPage {
    Q_OBJECT
public:
    static const QStringList platforms;
    ContentRepurposingPage(std::optional<QString> sourceText, QString projectName, std::optional<QString> workspaceId,
                           QWidget *parent = nullptr);
    // The body for one platform.
    QJsonObject requestFor(const QString &platform) const;
    QJsonObject requestBody() const override { return requestFor(QString()); }
    void _generate();
    VField *sourceField() const { return _source; }
    const QStringList &selectedPlatforms() const { return _selectedPlatforms; }
    // A chip's tap: removes a selected platform, else adds it at the end.
    void togglePlatform(const QString &platform);
    QString resultTitle() const;

protected:
    ApiService::GenerationToSave historyEntry(const QString &result, const QJsonObject &request) const override;
    QString resultCardTitle() const override { return resultTitle(); }
    std::optional<QString> savePlatform() const override;

private:
    QCoro::Task<> run();
    void refreshChips();

    VField *_source = nullptr;
    QString _projectName;
    QStringList _selectedPlatforms;
    QWidget *_chips = nullptr;
};
