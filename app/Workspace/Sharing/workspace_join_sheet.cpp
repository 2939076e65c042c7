/*
 * Lets the user paste a link, look at the workspace behind it and then join it. One button serves
 * both steps: while _preview is empty it runs _load, and once a preview is held it runs _join with
 * the text that was previewed. _busy lets one request run at a time, and setBusy redraws the card,
 * button and spinner from _busy and _preview. Both coroutines guard against the sheet being
 * destroyed while they wait. A successful join closes the sheet with true, which
 * showJoinWorkspaceSheet passes on to its caller.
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

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace workspace_sharing_sheets {

namespace {

class JoinWorkspaceSheet final : public QWidget {
public:
    explicit JoinWorkspaceSheet(QWidget *opener) : _opener(opener)
    {
        setObjectName(u"joinWorkspaceSheet"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 4, 24, 22);
        column->setSpacing(14);
        column->addWidget(
            sharing_ui::titleBlock(u"Open a shared workspace"_s,
                                   u"Paste the link someone sent you to add their workspace to your list."_s, this));

        _field = new QLineEdit(this);
        _field->setObjectName(u"joinLinkField"_s);
        _field->setPlaceholderText(u"https://…"_s);
        auto *paste = _field->addAction(icons::icon(AppIcon::copy, AppThemeContext::colors().textSecondary, 18),
                                        QLineEdit::TrailingPosition);
        paste->setObjectName(u"pasteAction"_s);
        paste->setToolTip(u"Paste"_s);
        connect(paste, &QAction::triggered, this, [this] { _paste(); });
        // Enter checks the field's current text even when a preview is already shown, so this is
        // how another link is loaded without the paste action.
        connect(_field, &QLineEdit::returnPressed, this, [this] { startPreview(); });
        column->addWidget(_field);

        _card = new QFrame(this);
        _card->setObjectName(u"joinPreviewCard"_s);
        style::addClass(_card, u"card"_s);
        auto *cardColumn = new QVBoxLayout(_card);
        cardColumn->setContentsMargins(16, 12, 16, 12);
        cardColumn->setSpacing(4);
        _name = new QLabel(_card);
        _name->setObjectName(u"joinPreviewName"_s);
        _name->setTextFormat(Qt::PlainText);
        style::addClass(_name, u"title-md"_s);
        _detail = new QLabel(_card);
        _detail->setObjectName(u"joinPreviewDetail"_s);
        _detail->setTextFormat(Qt::PlainText);
        _detail->setWordWrap(true);
        style::addClass(_detail, u"body-sm"_s);
        cardColumn->addWidget(_name);
        cardColumn->addWidget(_detail);
        _card->hide();
        column->addWidget(_card);

        _main = new QPushButton(this);
        _main->setObjectName(u"joinMainButton"_s);
        style::addClass(_main, u"primary"_s);
        _main->setMinimumHeight(46);
        connect(_main, &QPushButton::clicked, this, [this] {
            if (_busy)
                return;
            if (_preview)
                detached_task::runDetached(_join(), u"JoinWorkspaceSheet.join"_s);
            else
                startPreview();
        });
        // The spinner is laid out inside the button itself, so it appears where the label was;
        // render blanks the label while busy to make room.
        auto *spinnerRow = new QHBoxLayout(_main);
        spinnerRow->setContentsMargins(0, 0, 0, 0);
        _spinner = new ProgressSpinner(18, 2, ColorRole::textOnPrimary, _main);
        spinnerRow->addWidget(_spinner, 0, Qt::AlignCenter);
        column->addWidget(_main);
        render();
    }

    QLineEdit *field() const { return _field; }

private:
    void startPreview() { detached_task::runDetached(_load(), u"JoinWorkspaceSheet.preview"_s); }

    void _paste()
    {
        const QString text = QApplication::clipboard()->text().trimmed();
        // An empty clipboard leaves the typed text alone and starts no request.
        if (text.isEmpty())
            return;
        _field->setText(text);
        startPreview();
    }

    QCoro::Task<> _load()
    {
        const QString text = _field->text().trimmed();
        // The disabled button can't start a second request, but Enter and the paste action still
        // can, so the busy test has to be here as well.
        if (text.isEmpty() || _busy)
            co_return;
        QPointer self = this;
        setBusy(true);
        try {
            const QJsonObject preview = co_await WorkspaceSharingService::preview(text);
            if (self) {
                _preview = preview;
                // Joining takes this text, so the card and what is joined never disagree.
                _previewedText = text;
            }
        } catch (const std::exception &error) {
            if (self) {
                // A failed check drops the earlier preview together with its text. The card
                // disappears and the button goes back to "Check link", so the old workspace can't
                // be joined by mistake.
                _preview.reset();
                _previewedText.clear();
                sharing_ui::toast(this, sharing_text::cleanError(QString::fromUtf8(error.what())), true);
            }
        }
        if (self)
            setBusy(false);
    }

    QCoro::Task<> _join()
    {
        if (!_preview || _busy)
            co_return;
        QPointer self = this;
        // Copied into the coroutine because _opener belongs to the sheet and may be gone once the
        // sheet has closed. The success message is shown on the opener, as the sheet is on its way
        // out.
        QPointer opener = _opener;
        setBusy(true);
        try {
            co_await WorkspaceSharingService::join(_previewedText);
            if (self) {
                VSheet::close(this, QVariant(true));
                if (opener)
                    sharing_ui::toast(opener, u"Workspace added."_s);
            }
        } catch (const std::exception &error) {
            if (self)
                sharing_ui::toast(this, sharing_text::cleanError(QString::fromUtf8(error.what())), true);
        }
        // Checked again, since both the wait and the close above may have ended the sheet's life.
        if (self)
            setBusy(false);
    }

    void setBusy(bool busy)
    {
        _busy = busy;
        render();
    }

    void render()
    {
        // The card is visible exactly when a preview is held, so its labels need no clearing when
        // the preview is reset.
        _card->setVisible(_preview.has_value());
        if (_preview) {
            const QString name = sharing_text::textAt(*_preview, u"name"_s);
            const QString owner = sharing_text::textAt(*_preview, u"owner_name"_s);
            _name->setText(name.isEmpty() ? u"Workspace"_s : name);
            // With owner_name "Ana" and permission "write" this reads "Shared by Ana · Can edit";
            // a missing permission reads "View only".
            _detail->setText(u"Shared by "_s + (owner.isEmpty() ? u"a VantrelAI user"_s : owner) + u" · "_s
                             + sharing_text::permissionLabel(_preview->value(u"permission"_s).toString()));
        }
        _main->setEnabled(!_busy);
        _main->setText(_busy ? QString() : (_preview ? u"Join workspace"_s : u"Check link"_s));
        // The accessible name keeps the action's wording while the visible text is blank, so a
        // screen reader still has something to announce.
        _main->setAccessibleName(_preview ? u"Join workspace"_s : u"Check link"_s);
        _spinner->setVisible(_busy);
        sharing_ui::relayoutSheet(this);
    }

    QPointer<QWidget> _opener;
    QLineEdit *_field = nullptr;
    QFrame *_card = nullptr;
    QLabel *_name = nullptr;
    QLabel *_detail = nullptr;
    QPushButton *_main = nullptr;
    ProgressSpinner *_spinner = nullptr;
    bool _busy = false;
    // Optional, so that "nothing checked yet" differs from a backend answer that is an empty
    // object.
    std::optional<QJsonObject> _preview;
    QString _previewedText;
};

} // namespace

QCoro::Task<std::optional<bool>> showJoinWorkspaceSheet(QWidget *context)
{
    auto *content = new JoinWorkspaceSheet(context);
    const std::optional<QVariant> result =
        co_await sharing_ui::openSheet(context, content, u"Open a shared workspace"_s);
    // Only a boolean true counts as joined. A sheet dismissed without a result, or closed with
    // another type, gives nullopt, so callers don't receive false from here.
    if (result && result->metaType() == QMetaType::fromType<bool>() && result->toBool())
        co_return true;
    co_return std::nullopt;
}

} // namespace workspace_sharing_sheets
