#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

// One pending use of a workspace connector that the user must answer.
struct ConnectorApprovalRequest {
    QString connectorId = {};
    QString connectorName = {};
    QString action = {};
    QString description = {};
    QVariantMap parameters = {};
    // "pending", then "allowed", "always_allowed" or "denied".
    QString status = QStringLiteral("pending");
};

// The glyph and colour that stand for a connector on the card.
enum class ConnectorGlyph { book, cloudCheck, table, calendar, calendarCheck, chat, bolt, palette, design, brush,
                            clapperboard, hub };
struct ConnectorVisual {
    ConnectorGlyph glyph = ConnectorGlyph::hub;
    QColor color = {};   // invalid: the theme's text colour (a black or white mark)
};
// By the lower-cased connector id.
ConnectorVisual connectorVisualFor(const QString &connectorId);

// Asks whether the assistant may use a connector: deny, allow once or always allow. The
// decision goes into the permission service and into the request (shared with the message
// that holds it), then to the screen's callback.
class ConnectorApprovalCard final : public QWidget {
    Q_OBJECT
public:
    using Decision = std::function<QCoro::Task<>(QString decision)>;
    ConnectorApprovalCard(QString workspaceId, std::shared_ptr<ConnectorApprovalRequest> request, Decision onDecision,
                          QWidget *parent = nullptr);

    bool isBusy() const { return _busy; }
    const ConnectorApprovalRequest &request() const { return *_request; }

    // "always_allow", "allow" or anything else as a denial; a press while busy is ignored.
    // An error of the callback passes on once busy has been cleared.
    QCoro::Task<> _handleDecision(QString decision);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *buildAnswerArea();

    QString _workspaceId;
    std::shared_ptr<ConnectorApprovalRequest> _request;
    Decision _onDecision;
    bool _busy = false;
    QVBoxLayout *_layout = nullptr;
    QWidget *_content = nullptr;
};
