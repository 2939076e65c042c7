/*
 * Shows two sheets: one lists the people on a project and lets a non-owner leave, the other adds a
 * project from a pasted link. Each keeps its state in fields and calls render() to bring its
 * widgets in line. Service calls run as detached coroutines that check a guarded pointer after the
 * await, since the sheet may have been dismissed meanwhile. Joining takes two presses: the first
 * fetches a preview and remembers its link, the second joins that link and closes the sheet with
 * true. The two functions at the end open the sheets, and the join one turns the closing value
 * into a bool.
 */
#include "Workspace/Sharing/project_sharing_sheets.h"

#include "Services/Api/project_sharing_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/elided_label.h"
#include "Utils/detached_task.h"
#include "Workspace/Sharing/sharing_sheet_parts.h"
#include "Workspace/Sharing/sharing_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace project_sharing_sheets {

namespace {

// Only a JSON true counts. A missing key, null, the number 1 and the string "true" all give false.
bool isTrue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

QString errorText(const std::exception &error)
{
    return sharing_text::cleanError(QString::fromUtf8(error.what()));
}

// A small rounded label with a role.
QLabel *rolePill(const QString &text, QWidget *parent)
{
    auto *pill = new QLabel(text, parent);
    pill->setObjectName(u"rolePill"_s);
    // A QLabel guesses the format by default and would render text that looks like HTML. Plain
    // text shows it as written.
    pill->setTextFormat(Qt::PlainText);
    style::addClass(pill, u"label-sm role-pill"_s);
    return pill;
}

// Loads once, from the constructor. _loading decides between the spinner and the rows, and _access
// decides whether leaving is offered.
class MembersSheet final : public QWidget {
public:
    MembersSheet(QString projectId, std::function<void()> onChanged)
        : _projectId(std::move(projectId)), _onChanged(std::move(onChanged))
    {
        setObjectName(u"projectMembersSheet"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 4, 24, 22);
        column->setSpacing(12);
        _titleHost = new QVBoxLayout;
        column->addLayout(_titleHost);
        _list = new QVBoxLayout;
        _list->setSpacing(8);
        column->addLayout(_list);
        // Needs both layouts in place, because it clears and refills them. It comes before the
        // load so that the spinner is there while the request runs.
        render();
        detached_task::runDetached(_load(), u"MembersSheet.load"_s);
    }

private:
    // The fields are replaced only after the answer has arrived and the sheet is known to exist.
    // If "members" is missing or not an array, the list is empty. An entry that is not an object
    // becomes an empty one, which memberRow() shows as "User".
    QCoro::Task<> _load()
    {
        QPointer self = this;
        try {
            const QJsonObject answer = co_await ProjectSharingService::getMembers(_projectId);
            if (!self)
                co_return;
            const QJsonValue access = answer.value(u"your_access"_s);
            // An access that is not a string is stored as unknown, which also hides the leave
            // button.
            _access = access.isString() ? std::optional<QString>(access.toString()) : std::nullopt;
            _members.clear();
            for (const QJsonValue &value : answer.value(u"members"_s).toArray())
                _members.append(value.toObject());
            _loading = false;
            render();
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            // Clearing the flag on failure too removes the spinner. The list then stays empty, and
            // with _access still unset there is no leave button.
            _loading = false;
            render();
            sharing_ui::toast(this, errorText(error), true);
        }
    }

    QCoro::Task<> _leave()
    {
        QPointer self = this;
        // Copied into the coroutine before the await, because the callback runs after the sheet
        // has been told to close and must not depend on the member.
        const auto onChanged = _onChanged;
        try {
            co_await ProjectSharingService::leaveProject(_projectId);
            if (!self)
                co_return;
            VSheet::close(this);
            if (onChanged)
                onChanged();
        } catch (const std::exception &error) {
            // A failed request leaves the sheet open with its rows as they were, so leaving can be
            // tried again.
            if (self)
                sharing_ui::toast(this, errorText(error), true);
        }
    }

    // Rebuilds title and list from nothing on each call, so no pointer to a widget made here may
    // be kept. The title is rebuilt too, since its access line changes once the answer is in.
    void render()
    {
        sharing_ui::clearLayout(_titleHost);
        sharing_ui::clearLayout(_list);
        _titleHost->addWidget(sharing_ui::titleBlock(
            u"People on this project"_s,
            u"Your access: "_s + sharing_text::projectRoleLabel(_access.value_or(QString())), this));
        if (_loading) {
            auto *spinner = new ProgressSpinner(22, 2.5, ColorRole::primary, this);
            spinner->setObjectName(u"membersSpinner"_s);
            _list->addWidget(spinner, 0, Qt::AlignHCenter);
        } else {
            for (const QJsonObject &member : _members)
                _list->addWidget(memberRow(member));
            // Leaving needs a known access other than owner, so the button is missing both for the
            // owner and when the access is unknown.
            if (_access && *_access != u"owner"_s) {
                auto *leave = new QPushButton(u"Leave this project"_s, this);
                leave->setObjectName(u"leaveProjectButton"_s);
                style::addClass(leave, u"text danger-text"_s);
                connect(leave, &QPushButton::clicked, this,
                        [this] { detached_task::runDetached(_leave(), u"MembersSheet.leave"_s); });
                _list->addWidget(leave, 0, Qt::AlignLeft);
            }
        }
        // Comes last, when the new rows are in their layouts, because the content has changed size
        // by then.
        sharing_ui::relayoutSheet(this);
    }

    QWidget *memberRow(const QJsonObject &member)
    {
        auto *panel = new sharing_ui::GradientPanel(this, 12);
        panel->setObjectName(u"projectMemberRow"_s);
        const bool owner = isTrue(member, u"is_owner"_s);
        panel->setProperty("isOwner", owner);
        // The owner's row keeps the panel's own frame colours, and the cyan frame marks the
        // others.
        if (!owner)
            panel->setFrameColors(color_math::withOpacity(sharing_ui::kSharedCyan, 0.40),
                                  color_math::withOpacity(sharing_ui::kSharedCyan, 0.12));
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QString name = sharing_text::textAt(member, u"name"_s);
        // Only an absent or null name is replaced. An empty string in the answer does not become
        // "User". The suffix comes after this step, so a nameless entry for the current user reads
        // "User (you)".
        if (!member.contains(u"name"_s) || member.value(u"name"_s).isNull())
            name = u"User"_s;
        if (isTrue(member, u"is_you"_s))
            name += u" (you)"_s;
        auto *title = new ElidedLabel(name, panel);
        title->setObjectName(u"projectMemberName"_s);
        style::addClass(title, u"body-md-medium"_s);
        texts->addWidget(title);
        const QString email = sharing_text::textAt(member, u"email"_s);
        // Without an address the row has no second line at all, rather than an empty label that
        // takes up space.
        if (!email.isEmpty()) {
            auto *mail = new ElidedLabel(email, panel);
            mail->setObjectName(u"projectMemberEmail"_s);
            style::addClass(mail, u"body-sm"_s);
            texts->addWidget(mail);
        }
        // The stretch gives the spare width to the texts, and the pill beside them keeps its own
        // size.
        row->addLayout(texts, 1);
        row->addWidget(rolePill(sharing_text::projectRoleLabel(member.value(u"access"_s).toString()), panel), 0,
                       Qt::AlignVCenter);
        panel->body()->addLayout(row);
        return panel;
    }

    QString _projectId;
    std::function<void()> _onChanged;
    bool _loading = true;
    std::optional<QString> _access;
    QList<QJsonObject> _members;
    QVBoxLayout *_titleHost = nullptr;
    QVBoxLayout *_list = nullptr;
};

// _preview is the step the sheet is at: while it is empty the button checks the link, once it is
// set the button joins. Dropping the preview therefore takes the user back to the first step.
class JoinSharedProjectSheet final : public QWidget {
public:
    JoinSharedProjectSheet()
    {
        setObjectName(u"joinSharedProjectSheet"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 4, 24, 20);
        column->setSpacing(14);
        column->addWidget(sharing_ui::titleBlock(
            u"Open a shared project"_s,
            u"Paste the link a teammate sent you and the project appears in your Projects tab."_s, this));
        auto *fieldPanel = new sharing_ui::GradientPanel(this, 4);
        _field = new QLineEdit(fieldPanel);
        _field->setObjectName(u"projectLinkField"_s);
        _field->setPlaceholderText(u"Paste share link"_s);
        _field->setStyleSheet(u"QLineEdit { border: none; background: transparent; }"_s);
        auto *paste = _field->addAction(icons::icon(AppIcon::copy, AppThemeContext::colors().textSecondary, 18),
                                        QLineEdit::TrailingPosition);
        paste->setObjectName(u"pasteAction"_s);
        paste->setToolTip(u"Paste"_s);
        connect(paste, &QAction::triggered, this, [this] { _pasteFromClipboard(); });
        // What the user types drops the preview: the button checks the new text first.
        connect(_field, &QLineEdit::textEdited, this, [this] {
            // textEdited reports edits by the user but not setText(), so the paste action has to
            // drop the preview itself. Rendering is needed only if there was a preview to hide.
            if (_preview) {
                _preview.reset();
                render();
            }
        });
        fieldPanel->body()->addWidget(_field);
        column->addWidget(fieldPanel);

        _previewPanel = new sharing_ui::GradientPanel(this, 14);
        _previewPanel->setObjectName(u"projectPreviewPanel"_s);
        _previewPanel->setFrameColors(color_math::withOpacity(sharing_ui::kSharedCyan, 0.50),
                                      color_math::withOpacity(sharing_ui::kSharedCyan, 0.15));
        _name = new QLabel(_previewPanel);
        _name->setObjectName(u"projectPreviewName"_s);
        _name->setTextFormat(Qt::PlainText);
        style::addClass(_name, u"title-md"_s);
        _owner = new QLabel(_previewPanel);
        _owner->setObjectName(u"projectPreviewOwner"_s);
        _owner->setTextFormat(Qt::PlainText);
        _owner->setWordWrap(true);
        style::addClass(_owner, u"body-sm"_s);
        _previewPanel->body()->addWidget(_name);
        _previewPanel->body()->addWidget(_owner);
        column->addWidget(_previewPanel);

        _main = new GradientButton(u"Check link"_s, [this] { press(); }, this);
        _main->setObjectName(u"projectJoinButton"_s);
        column->addWidget(_main);
        // Uses the preview panel, its labels and the button, so it must follow their creation. It
        // starts the sheet with the panel hidden and the button reading "Check link".
        render();
    }

    QLineEdit *field() const { return _field; }

private:
    void press()
    {
        // Both coroutines set _busy before their first await, so a second press during a request
        // ends here and starts nothing.
        if (_busy)
            return;
        if (_preview)
            detached_task::runDetached(_join(), u"JoinSharedProjectSheet.join"_s);
        else
            detached_task::runDetached(_check(), u"JoinSharedProjectSheet.check"_s);
    }

    void _pasteFromClipboard()
    {
        const QString text = QApplication::clipboard()->text().trimmed();
        // An empty or blank clipboard leaves the field and a present preview as they are.
        if (text.isEmpty())
            return;
        _field->setText(text);
        // A pasted link is a different link: the old preview does not describe it.
        if (_preview) {
            _preview.reset();
            render();
        }
    }

    QCoro::Task<> _check()
    {
        // The text is taken once, before the await, so later edits of the field do not affect this
        // check. Blank text returns before the busy state is set.
        const QString text = _field->text().trimmed();
        if (text.isEmpty())
            co_return;
        QPointer self = this;
        setBusy(true);
        try {
            const QJsonObject preview = co_await ProjectSharingService::previewSharedProject(text);
            if (self) {
                // The preview and the link it describes are stored together, as _join() sends the
                // stored link. The setBusy(false) below renders them.
                _preview = preview;
                _previewedText = text;
            }
        } catch (const std::exception &error) {
            if (self)
                sharing_ui::toast(this, errorText(error), true);
        }
        if (self)
            setBusy(false);
    }

    QCoro::Task<> _join()
    {
        QPointer self = this;
        setBusy(true);
        try {
            // The previewed link, whatever the field shows now.
            co_await ProjectSharingService::joinSharedProject(_previewedText);
            // The true is what showJoinSharedProjectSheet() reads as success. The return after it
            // skips setBusy(false), so the button stays busy while the sheet closes.
            if (self)
                VSheet::close(this, QVariant(true));
            co_return;
        } catch (const std::exception &error) {
            // The preview is kept after a failed join, so the next press tries the same link
            // again.
            if (self)
                sharing_ui::toast(this, errorText(error), true);
        }
        if (self)
            setBusy(false);
    }

    // Changes _busy and renders in one step, so the button's loading state follows the flag that
    // press() tests.
    void setBusy(bool busy)
    {
        _busy = busy;
        render();
    }

    void render()
    {
        // Without a preview the panel is only hidden and its labels keep their old text. They are
        // filled again when the next preview arrives.
        _previewPanel->setVisible(_preview.has_value());
        if (_preview) {
            const QString name = sharing_text::textAt(*_preview, u"project_name"_s);
            const QString owner = sharing_text::textAt(*_preview, u"owner_name"_s);
            // The fallbacks apply to missing keys only. Without "owner_name" the line starts
            // "Owned by someone", while a key that is present but empty is not replaced.
            _name->setText(_preview->contains(u"project_name"_s) ? name : u"Project"_s);
            _owner->setText(u"Owned by "_s + (_preview->contains(u"owner_name"_s) ? owner : u"someone"_s) + u" · "_s
                            + sharing_text::projectRoleLabel(_preview->value(u"permission"_s).toString()));
        }
        _main->setLabel(_preview ? u"Add to my projects"_s : u"Check link"_s);
        _main->setLoading(_busy);
        sharing_ui::relayoutSheet(this);
    }

    QLineEdit *_field = nullptr;
    sharing_ui::GradientPanel *_previewPanel = nullptr;
    QLabel *_name = nullptr;
    QLabel *_owner = nullptr;
    GradientButton *_main = nullptr;
    bool _busy = false;
    std::optional<QJsonObject> _preview;
    // Describes _preview and means nothing once that is reset, so read it only while a preview is
    // set.
    QString _previewedText;
};

} // namespace

// The id and the callback are taken by value, so the coroutine has its own copies. Creating the
// sheet already starts the load, before openSheet() is called.
QCoro::Task<> showProjectMembersSheet(QWidget *context, std::function<void()> onChanged, QString projectId)
{
    co_await sharing_ui::openSheet(context, new MembersSheet(std::move(projectId), std::move(onChanged)),
                                   u"People on this project"_s);
}

QCoro::Task<bool> showJoinSharedProjectSheet(QWidget *context)
{
    const std::optional<QVariant> result =
        co_await sharing_ui::openSheet(context, new JoinSharedProjectSheet, u"Open a shared project"_s);
    // A sheet dismissed without a value gives false. The type is checked because toBool() also
    // converts other types, so a number 1 would otherwise pass as a completed join.
    co_return result && result->metaType() == QMetaType::fromType<bool>() && result->toBool();
}

} // namespace project_sharing_sheets
