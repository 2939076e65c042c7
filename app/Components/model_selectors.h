#pragma once

// The two stateless model pickers of the generation screens: AIModelSelector over one of four
// fixed model catalogues, and VideoModelTierSelector over the video engines. The screen owns
// the chosen id; a selector shows the entry that id resolves to.

#include "UI/icon_view.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class TintBadge;
class QMenu;
class QToolButton;

struct AIModelOption {
    QString id;
    QString name;
    QString badge;
    QString description;
    AppIcon icon = AppIcon::sparkles;
};

struct VideoModelTierOption {
    QString id;
    QString label;
    QString description;
    std::optional<QString> speedLabel;
    QString outputLabel;
    QString badge;
    QColor color;
    AppIcon icon = AppIcon::sparkles;

    // The second line of the closed dropdown.
    QString detailLine() const;
};

namespace model_catalogues {
const QList<AIModelOption> &text();
const QList<AIModelOption> &image();
const QList<AIModelOption> &outpainting();
const QList<AIModelOption> &backgroundRemoval();
const QList<VideoModelTierOption> &shortsFactory();
const QList<VideoModelTierOption> &faceless();

// The entry shown for an id: an exact match, else the first entry.
const AIModelOption &resolve(const QList<AIModelOption> &options, const QString &selectedId);
// An exact match, "auto" as the first tier, an older tier id as its current one, else the first.
const VideoModelTierOption &resolveTier(const QList<VideoModelTierOption> &tiers, const std::optional<QString> &selectedId);
// Whether the tier selector understands an id: its own, "auto" or an older id.
bool isKnownTierId(const QList<VideoModelTierOption> &tiers, const QString &id);
} // namespace model_catalogues

// A dropdown over a model catalogue. When the screen's id is not in the catalogue, the
// selector reports the entry it shows once (queued), so the screen never sends an id the user
// did not see.
class AIModelSelector final : public QWidget {
    Q_OBJECT
public:
    AIModelSelector(QString selectedModelId, std::function<void(QString)> onChanged, QList<AIModelOption> options,
                    QWidget *parent = nullptr);
    static AIModelSelector *text(QString id, std::function<void(QString)> onChanged, QWidget *parent = nullptr);
    static AIModelSelector *image(QString id, std::function<void(QString)> onChanged, QWidget *parent = nullptr);
    static AIModelSelector *outpainting(QString id, std::function<void(QString)> onChanged, QWidget *parent = nullptr);
    static AIModelSelector *backgroundRemoval(QString id, std::function<void(QString)> onChanged, QWidget *parent = nullptr);

    // The screen rebuilds the selector with its new id.
    void setSelectedModelId(const QString &id);
    const AIModelOption &shownOption() const;
    QString selectedModelId() const { return _selectedModelId; }
    // Picks an entry as the user would.
    void pick(const QString &id);
    QMenu *buildMenu();

private:
    void refresh();

    QString _selectedModelId;
    std::function<void(QString)> _onChanged;
    QList<AIModelOption> _options;
    QToolButton *_button = nullptr;
    QLabel *_name = nullptr;
    TintBadge *_badge = nullptr;
    QLabel *_description = nullptr;
    class IconView *_icon = nullptr;
};

class VideoModelTierSelector final : public QWidget {
    Q_OBJECT
public:
    VideoModelTierSelector(std::optional<QString> selectedTierId, std::function<void(QString)> onChanged,
                           QList<VideoModelTierOption> tiers, QString title, QWidget *parent = nullptr);
    static VideoModelTierSelector *shortsFactory(std::optional<QString> id, std::function<void(QString)> onChanged,
                                                 QWidget *parent = nullptr);
    static VideoModelTierSelector *faceless(std::optional<QString> id, std::function<void(QString)> onChanged,
                                            QWidget *parent = nullptr);

    void setSelectedTierId(const std::optional<QString> &id);
    const VideoModelTierOption &shownTier() const;
    QString title() const { return _title; }
    void pick(const QString &id);
    QMenu *buildMenu();

private:
    void refresh();

    std::optional<QString> _selectedTierId;
    std::function<void(QString)> _onChanged;
    QList<VideoModelTierOption> _tiers;
    QString _title;
    QToolButton *_button = nullptr;
    QLabel *_label = nullptr;
    TintBadge *_badge = nullptr;
    QLabel *_detail = nullptr;
    class IconView *_icon = nullptr;
};
