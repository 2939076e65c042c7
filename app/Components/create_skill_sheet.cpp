/*
 * Lets the user turn one stored record into a skill through the backend, in a panel with two
 * states. The constructor builds the form and the success view together, and refresh() shows one
 * of them according to _done. _create() sends requestBody(), waits, and stores either an error or
 * the answer in the state fields. refresh() then copies those fields to the widgets, so it has to
 * run after a state change. showCreateSkillSheet() puts the panel into a VSheet and waits on it.
 */
#include "Components/create_skill_sheet.h"

#include "Services/Backend/backend_request.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Inputs/v_field.h"
#include "UI/icon_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One value shared by all sheets of the process. Returning a reference lets setTimeoutForTesting()
// write it in place; while it is empty, _create() falls back to kTimeout.
std::optional<std::chrono::milliseconds> &timeoutOverride()
{
    static std::optional<std::chrono::milliseconds> value;
    return value;
}

QLabel *skillSheetLabel(const QString &text, QWidget *parent, std::initializer_list<const char *> classes)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    for (const char *c : classes)
        style::addClass(l, QString::fromLatin1(c));
    return l;
}

} // namespace

CreateSkillSheet::CreateSkillSheet(QString recordId, QString suggestedName, QString table,
                                   std::optional<QString> workspaceId, QWidget *parent)
    : QWidget(parent), _recordId(std::move(recordId)), _table(std::move(table)), _workspaceId(std::move(workspaceId))
{
    setObjectName(u"createSkillSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(skillSheetLabel(u"Create Skill from this Content"_s, this, {"title-lg"}));
    layout->addWidget(skillSheetLabel(u"AI will study this content's tone, structure, and patterns and save them as a reusable Skill."_s,
                            this, {"body-sm", "text-secondary"}));

    _form = new QWidget(this);
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 8, 0, 0);
    form->setSpacing(8);
    form->addWidget(skillSheetLabel(u"Skill name (optional)"_s, _form, {"label"}));
    // The suggested name is real text in the field, not a hint, so it is sent as skill_name unless
    // the user edits or clears it.
    _name = new VField(VFieldOptions{}.withLabel(u"e.g. \"Founder Story Voice\""_s).withInitialText(suggestedName), _form);
    _name->setObjectName(u"skillName"_s);
    form->addWidget(_name);
    _errorLabel = skillSheetLabel(QString(), _form, {"body-sm", "text-error"});
    _errorLabel->setObjectName(u"createSkillError"_s);
    _errorLabel->hide();
    form->addWidget(_errorLabel);
    // The click drops the returned task. A QCoro task starts at once and runs on without its
    // handle, so dropping it does not cancel the request.
    _generate = new GradientButton(u"Generate Skill"_s, [this] { _create(); }, _form);
    _generate->setObjectName(u"generateSkill"_s);
    form->addWidget(_generate);
    layout->addWidget(_form);

    _success = new QWidget(this);
    auto *success = new QVBoxLayout(_success);
    success->setContentsMargins(0, 8, 0, 0);
    success->setSpacing(10);
    auto *box = new QFrame(_success);
    style::addClass(box, u"tinted"_s);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    boxRow->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 20, box));
    _successLabel = skillSheetLabel(QString(), box, {"body-md-medium", "text-success"});
    _successLabel->setObjectName(u"createSkillSuccess"_s);
    boxRow->addWidget(_successLabel, 1);
    success->addWidget(box);
    auto *previewBox = new QFrame(_success);
    style::addClass(previewBox, u"surface"_s);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(14, 12, 14, 12);
    _preview = skillSheetLabel(QString(), previewBox, {"body-sm", "text-secondary"});
    _preview->setObjectName(u"createSkillPreview"_s);
    previewLayout->addWidget(_preview);
    success->addWidget(previewBox);
    auto *done = new QPushButton(u"Done"_s, _success);
    done->setObjectName(u"createSkillDone"_s);
    done->setMinimumHeight(44);
    connect(done, &QPushButton::clicked, this, [this] { VSheet::close(this); });
    success->addWidget(done);
    layout->addWidget(_success);
    // Has to come last, because refresh() touches widgets from both views; it also hides the
    // success view for the first display.
    refresh();
}

void CreateSkillSheet::setTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout)
{
    timeoutOverride() = timeout;
}

void CreateSkillSheet::setName(const QString &name)
{
    _name->setText(name);
}

// For a skill named Hooks the text reads "Hooks" saved to workspace skills! with a workspace, and
// "Hooks" generated! without one.
QString CreateSkillSheet::successText() const
{
    return u"\""_s + _createdName.value_or(u"Skill"_s) + u"\" "_s
        + (_workspaceId ? u"saved to workspace skills!"_s : u"generated!"_s);
}

QJsonObject CreateSkillSheet::requestBody() const
{
    QJsonObject body{{u"table"_s, _table}, {u"record_id"_s, _recordId}};
    const QString name = _name->text().trimmed();
    // A name made only of blanks counts as no name: the key is left out instead of being sent
    // empty.
    if (!name.isEmpty())
        body.insert(u"skill_name"_s, name);
    if (_workspaceId)
        body.insert(u"workspace_id"_s, *_workspaceId);
    return body;
}

QCoro::Task<> CreateSkillSheet::_create()
{
    // A second click during the wait ends here. The flag is set before the first co_await, so two
    // requests of one sheet cannot overlap.
    if (_creating)
        co_return;
    _creating = true;
    _error.reset();
    refresh();
    // The sheet can be destroyed while the request is under way, and the coroutine holds only a
    // plain this pointer.
    QPointer self = this;
    // The body is read from the field now, so edits made during the wait do not change what is
    // sent. The request lives in the coroutine frame and therefore outlasts the co_await.
    const backend_request::Request request{.method = "POST",
                                           .path = u"/content-flow/records/create-skill"_s,
                                           .body = requestBody(),
                                           .token = backend_request::TokenSource::Lenient,
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = timeoutOverride().value_or(kTimeout)};
    int status = 0;
    QJsonObject answer;
    bool failed = false;
    try {
        const backend_request::Answer reply = co_await backend_request::send(request);
        status = reply.status;
        if (status == 200)
            answer = reply.object();
    } catch (const std::exception &) {
        failed = true;
    }
    // Nothing between the co_await and this check may touch a member; only the locals status,
    // answer and failed are used until then.
    if (!self)
        co_return;
    _creating = false;
    if (failed) {
        _error = u"Network error."_s;
    } else if (status != 200) {
        // Only 200 counts as success, so a 404 shows "Failed (404)" and even a 201 would land
        // here. The form stays visible for another try.
        _error = u"Failed ("_s + QString::number(status) + u")"_s;
    } else {
        _done = true;
        const QJsonValue name = answer.value(u"name"_s);
        // A missing or non-text name becomes "Skill"; an empty string from the backend is kept as
        // it is.
        _createdName = name.isString() ? name.toString() : u"Skill"_s;
        const QJsonValue instructions = answer.value(u"instructions"_s);
        // Keeps at most the first 200 UTF-16 units; shorter instructions stay whole, and missing
        // ones give an empty preview.
        _instructionsPreview = (instructions.isString() ? instructions.toString() : QString()).left(kPreviewChars);
    }
    refresh();
}

void CreateSkillSheet::refresh()
{
    _form->setVisible(!_done);
    _success->setVisible(_done);
    _errorLabel->setVisible(_error.has_value());
    _errorLabel->setText(_error.value_or(QString()));
    _generate->setLoading(_creating);
    if (_done) {
        _successLabel->setText(successText());
        _preview->setText(_instructionsPreview.value_or(QString()));
    }
    // Swapping views or showing the error can change the height the content needs. The constructor
    // also gets here, before showCreateSkillSheet() has opened a sheet, hence the null check.
    if (VSheet *sheet = VSheet::of(this))
        sheet->relayout();
}

namespace create_skill_sheet {

QCoro::Task<> showCreateSkillSheet(QWidget *context, QString recordId, QString suggestedName, QString table,
                                   std::optional<QString> workspaceId)
{
    auto *sheet = new CreateSkillSheet(std::move(recordId), std::move(suggestedName), std::move(table),
                                       std::move(workspaceId));
    const VSheetOptions options{.label = u"Create Skill from this Content"_s, .maxWidth = 640, .maxHeightFraction = 0.85};
    co_await VSheet::open(context, sheet, options);
}

} // namespace create_skill_sheet
