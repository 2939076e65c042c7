#include "Components/auto_save_draft_wrapper.h"

#include "UI/Feedback/draft_recovery_banner.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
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

QString AutoSaveDraftWrapper::textOf(const QWidget *controller)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(controller))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(controller))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(controller))
        return rich->toPlainText();
    return {};
}

void AutoSaveDraftWrapper::replaceText(QWidget *controller, const QString &text)
{
    // The whole value is replaced; the cursor ends after it with nothing selected.
    if (auto *line = qobject_cast<QLineEdit *>(controller)) {
        line->setText(text);
        line->deselect();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(controller)) {
        plain->setPlainText(text);
        plain->moveCursor(QTextCursor::End);
    } else if (auto *rich = qobject_cast<QTextEdit *>(controller)) {
        rich->setPlainText(text);
        rich->moveCursor(QTextCursor::End);
    }
}

void AutoSaveDraftWrapper::listenTo(QWidget *controller)
{
    disconnect(_listening);
    _controller = controller;
    if (auto *line = qobject_cast<QLineEdit *>(controller))
        _listening = connect(line, &QLineEdit::textChanged, this, &AutoSaveDraftWrapper::_onTextChanged);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(controller))
        _listening = connect(plain, &QPlainTextEdit::textChanged, this, &AutoSaveDraftWrapper::_onTextChanged);
    else if (auto *rich = qobject_cast<QTextEdit *>(controller))
        _listening = connect(rich, &QTextEdit::textChanged, this, &AutoSaveDraftWrapper::_onTextChanged);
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
    if (_checksRunning > 0)
        co_await qCoro(this, &AutoSaveDraftWrapper::checkFinished);
}

QCoro::Task<> AutoSaveDraftWrapper::_checkForDraft()
{
    QPointer self = this;
    ++_checksRunning;
    const QString key = _draftKey;
    const auto draft = co_await _service.getDraft(key);
    if (!self)
        co_return;
    --_checksRunning;
    if (draft && _controller) {
        const QString current = textOf(_controller).trimmed();
        if (current.isEmpty()) {
            replaceText(_controller, draft->text);
            _restored = draft;
            _dismissed = false;
        } else if (current == draft->text.trimmed()) {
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
        _service.autoSave(_draftKey, textOf(_controller));
}

QCoro::Task<> AutoSaveDraftWrapper::_clearDraft()
{
    QPointer self = this;
    const QString key = _draftKey;
    co_await _service.clearDraft(key);
    if (!self)
        co_return;
    if (_controller)
        replaceText(_controller, QString());
    _restored.reset();
    _dismissed = true;
    rebuildBanner();
}

void AutoSaveDraftWrapper::rebuildBanner()
{
    if (_banner) {
        _banner->hide();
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
