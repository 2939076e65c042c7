/*
 * Shows a workspace's recent activity as a list of rows, each with a dot, a headline, an optional
 * summary and an age. The constructor draws a spinner and starts one request; when it ends, the
 * entries are stored and the list is rebuilt from _loading and _entries, which are the only state
 * that render reads. The request can outlive the sheet, so the code that runs after it checks a
 * guarded pointer before touching members. Wording and trimming come from sharing_text, and a
 * failure is shown as a toast over the empty state.
 */
#include "Workspace/Sharing/workspace_sharing_sheets.h"

#include "Services/Api/workspace_sharing_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "Utils/detached_task.h"
#include "Workspace/Sharing/sharing_sheet_parts.h"
#include "Workspace/Sharing/sharing_text.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace workspace_sharing_sheets {

namespace {

// Long summaries are cut before the label wraps them, so two lines hold them.
constexpr int kSummaryGraphemes = 140;

// The small round marker in front of an entry. It has a fixed size of 8 by 8, so its layout cell
// can't stretch it.
class Dot final : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(sharing_ui::kSharedCyan);
        p.drawEllipse(QRectF(rect()));
    }
};

class ActivitySheet final : public QWidget {
public:
    explicit ActivitySheet(QString workspaceId) : _workspaceId(std::move(workspaceId))
    {
        setObjectName(u"workspaceActivitySheet"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 4, 24, 22);
        column->setSpacing(14);
        column->addWidget(sharing_ui::titleBlock(u"Activity"_s, u"What happened in this workspace."_s, this));
        _list = new QVBoxLayout;
        _list->setSpacing(8);
        column->addLayout(_list);
        // The order matters: render needs _list to exist, and drawing before the request starts
        // puts the spinner on screen while _loading is still true.
        render();
        detached_task::runDetached(_load(), u"ActivitySheet.load"_s);
    }

private:
    QCoro::Task<> _load()
    {
        QPointer self = this;
        try {
            const QList<QJsonObject> entries = co_await WorkspaceSharingService::activity(_workspaceId);
            // The sheet may have been destroyed while the request was pending. The guard lives in
            // the coroutine, not in the object, so it can still be asked.
            if (!self)
                co_return;
            _entries = entries;
            _loading = false;
            render();
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            // Loading has to end on failure too, or the spinner would stay. _entries is still
            // empty then, so the list shows "Nothing here yet." below the toast.
            _loading = false;
            render();
            sharing_ui::toast(this, sharing_text::cleanError(QString::fromUtf8(error.what())), true);
        }
    }

    void render()
    {
        sharing_ui::clearLayout(_list);
        if (_loading) {
            auto *spinner = new ProgressSpinner(28, 3, ColorRole::primary, this);
            spinner->setObjectName(u"activitySpinner"_s);
            _list->addWidget(spinner, 0, Qt::AlignHCenter);
        } else if (_entries.isEmpty()) {
            auto *none = new QLabel(u"Nothing here yet."_s, this);
            none->setObjectName(u"activityEmpty"_s);
            style::addClass(none, u"body-sm"_s);
            _list->addWidget(none);
        } else {
            for (const QJsonObject &entry : _entries)
                _list->addWidget(entryRow(entry));
        }
        sharing_ui::relayoutSheet(this);
    }

    QWidget *entryRow(const QJsonObject &entry)
    {
        auto *row = new QWidget(this);
        row->setObjectName(u"activityEntry"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(new Dot(row), 0, Qt::AlignTop | Qt::AlignHCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QString actor = sharing_text::textAt(entry, u"actor_name"_s);
        // The actor falls back from name to uid to "Someone", so the headline has a subject even
        // for an entry that carries neither.
        if (actor.isEmpty())
            actor = sharing_text::textAt(entry, u"actor_uid"_s);
        if (actor.isEmpty())
            actor = u"Someone"_s;
        const QJsonValue action = entry.value(u"action"_s);
        const QString label = action.isString() ? sharing_text::activityLabel(action.toString()) : QString();
        auto *headline = new QLabel(actor + u" "_s + label, row);
        headline->setObjectName(u"activityLine"_s);
        // Names and summaries are data from the backend; plain text stops QLabel from treating
        // markup in them as formatting.
        headline->setTextFormat(Qt::PlainText);
        headline->setWordWrap(true);
        style::addClass(headline, u"body-md-medium"_s);
        texts->addWidget(headline);
        const QString summary = sharing_text::textAt(entry, u"summary"_s);
        if (!summary.isEmpty()) {
            auto *sub = new QLabel(sharing_text::excerpt(summary, kSummaryGraphemes), row);
            sub->setObjectName(u"activitySummary"_s);
            sub->setTextFormat(Qt::PlainText);
            sub->setWordWrap(true);
            // Caps the summary at two lines of the label's font plus 2 pixels of slack: a line
            // spacing of 16 gives a maximum of 34.
            sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
            style::addClass(sub, u"caption"_s);
            texts->addWidget(sub);
        }
        line->addLayout(texts, 1);
        auto *ago = new QLabel(sharing_text::activityAgo(entry.value(u"created_at"_s).toString()), row);
        ago->setObjectName(u"activityAgo"_s);
        style::addClass(ago, u"caption"_s);
        line->addWidget(ago, 0, Qt::AlignTop);
        return row;
    }

    QString _workspaceId;
    bool _loading = true;
    QList<QJsonObject> _entries;
    QVBoxLayout *_list = nullptr;
};

} // namespace

QCoro::Task<> showWorkspaceActivitySheet(QWidget *context, QString workspaceId)
{
    co_await sharing_ui::openSheet(context, new ActivitySheet(std::move(workspaceId)), u"Activity"_s, 0.75);
}

} // namespace workspace_sharing_sheets
