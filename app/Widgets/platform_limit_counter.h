#pragma once

#include "Utils/social_platform_limit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class IconView;

// How a length stands against a limit: over it, within its last tenth, or well inside.
enum class LimitLevel { normal, near, over };
LimitLevel limitLevel(int length, int limit);

// A row under an editable text (QLineEdit, QTextEdit or QPlainTextEdit): a platform chooser,
// the word count and the characters against the platform's limit, coloured near and over it.
class PlatformLimitCounter final : public QWidget {
    Q_OBJECT
public:
    PlatformLimitCounter(QWidget *editor, std::optional<SocialPlatformLimit> platform = std::nullopt,
                         std::optional<QString> platformName = std::nullopt, QWidget *parent = nullptr);

    SocialPlatformLimit activePlatform() const { return _active; }
    void setActivePlatform(SocialPlatformLimit platform);
    // A new platform name from the caller; the user's own pick stays while the name is the same.
    void setPlatformName(const std::optional<QString> &name);

    LimitLevel level() const;
    QString countText() const;
    QString wordsText() const;
    bool showsWarning() const;
    QComboBox *chooser() const { return _chooser; }

private:
    QString editorText() const;
    void refresh();

    QPointer<QWidget> _editor;
    std::optional<QString> _platformName;
    SocialPlatformLimit _active;
    QComboBox *_chooser = nullptr;
    QLabel *_words = nullptr;
    QLabel *_count = nullptr;
    IconView *_warning = nullptr;
};
