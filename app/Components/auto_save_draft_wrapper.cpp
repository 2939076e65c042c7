/*
 * Keeps the text of one field as a draft and brings it back later. Each change of the field goes
 * to the shared draft service under the current key. A check, run at construction and on every key
 * change, awaits the stored draft, fills a blank field with it and rebuilds the banner. The
 * banner's two callbacks either clear the draft together with the field or just hide the banner.
 */
#include "Components/auto_save_draft_wrapper.h"

#include "UI/Feedback/draft_recovery_banner.h"
#include "UI/Inputs/text_editors.h"

#include <QCoroSignal>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AutoSaveDraftWrapper::AutoSaveDraftWrapper(QString draftKey, QWidget *controller, QWidget *child, QWidget *parent)
    : QWidget(parent), _service(DraftAutoSaveService::instance()), _draftKey(std::move(draftKey))
{
    setObjectName(u"autoSaveDraftWrapper"_s);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(8);
    QWidget *wrapped = child ? child : controller;
    if (wrapped)
        _layout->addWidget(wrapped);
    // Listening starts first: a draft that is found at once is still a change of the field and
    // is saved again like typing.
    listenTo(controller);
    _checkForDraft();
}

AutoSaveDraftWrapper::~AutoSaveDraftWrapper()
{
    disconnect(_listening);
    // A change typed just before closing is not saved.
    _service.cancelDebounce(_draftKey);
}

void AutoSaveDraftWrapper::listenTo(QWidget *controller)
{
    disconnect(_listening);
    _controller = controller;
    _listening = text_editors::onChanged(controller, this, [this] { _onTextChanged(); });
}

void AutoSaveDraftWrapper::setController(QWidget *controller)
{
    if (controller == _controller)
        return;
    listenTo(controller);
}

void AutoSaveDraftWrapper::setDraftKey(const QString &key)
{
    if (key == _draftKey)
        return;
    _draftKey = key;
    _checkForDraft();
}

QCoro::Task<> AutoSaveDraftWrapper::checked()
{
    // Overlapping checks are counted: with two running, the first to end takes the count from 2 to
    // 1 silently, and the second reaches 0 and emits the signal awaited here.
    if (_checksRunning > 0)
        co_await qCoro(this, &AutoSaveDraftWrapper::checkFinished);
}

QCoro::Task<> AutoSaveDraftWrapper::_checkForDraft()
{
    // The wrapper can be destroyed during the await, so no member may be touched afterwards until
    // this pointer is tested.
    QPointer self = this;
    ++_checksRunning;
    const QString key = _draftKey;
    const auto draft = co_await _service.getDraft(key);
    if (!self)
        co_return;
    --_checksRunning;
    if (draft && _controller) {
        // A field holding only spaces counts as empty and is overwritten by the draft.
        const QString current = text_editors::text(_controller).trimmed();
        if (current.isEmpty()) {
            text_editors::setText(_controller, draft->text);
            _restored = draft;
            _dismissed = false;
        } else if (current == draft->text.trimmed()) {
            // The field already holds the draft, apart from outer whitespace, so only the banner
            // state changes and the text stays as it is.
            _restored = draft;
            _dismissed = false;
        }
        rebuildBanner();
    }
    if (_checksRunning == 0)
        emit checkFinished();
}

void AutoSaveDraftWrapper::_onTextChanged()
{
    if (_controller)
        _service.autoSave(_draftKey, text_editors::text(_controller));
}

QCoro::Task<> AutoSaveDraftWrapper::_clearDraft()
{
    QPointer self = this;
    const QString key = _draftKey;
    co_await _service.clearDraft(key);
    if (!self)
        co_return;
    if (_controller)
        text_editors::setText(_controller, QString());
    _restored.reset();
    _dismissed = true;
    rebuildBanner();
}

void AutoSaveDraftWrapper::rebuildBanner()
{
    if (_banner) {
        _banner->hide();
        // Deletion is deferred because this can run inside a callback of the banner itself; hiding
        // removes it from view at once.
        _banner->deleteLater();
        _banner = nullptr;
    }
    if (!isBannerShown())
        return;
    _banner = new DraftRecoveryBanner(
        _restored->relativeTimeAgo(), [this] { _clearDraft(); },
        [this] {
            _dismissed = true;
            rebuildBanner();
        });
    _layout->insertWidget(0, _banner);
}
