/*
 * Shows one connector request as a card and carries the user's answer to the permission service,
 * the shared request and the callback. The request's status and the busy flag decide what is on
 * screen: rebuild() throws the old content away and makes it anew from them, and paintEvent()
 * picks the border from the status. A press on a button starts _handleDecision(), which rebuilds
 * once to show the spinner and again when the callback has finished or thrown. The card may be
 * destroyed while that callback runs, so the code after the wait checks a guarded pointer before
 * touching members.
 */
#include "Components/connector_approval_card.h"

#include "Components/tint_panel.h"
#include "Services/State/connector_permission_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "engine/log.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Stands in where no brand colour applies: the fallback mark, the video editing apps and the
// border of a card not yet answered.
const QColor kIndigo(0x63, 0x66, 0xF1);

// The connector's mark, drawn on a 20-unit grid in its colour.
class ConnectorGlyphView final : public QWidget {
public:
    // The widget is a fixed square, and painting stretches the 20-unit grid to it: at size 20 one
    // unit is one pixel, at 40 it is two.
    ConnectorGlyphView(ConnectorVisual visual, int size) : _visual(visual), _size(size)
    {
        setFixedSize(size, size);
        setObjectName(u"connectorGlyph"_s);
    }
    ConnectorVisual visual() const { return _visual; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Dividing by 20.0 keeps the fraction, so size 30 scales by 1.5; whole-number division
        // would give 1, and 0 below 20. The pen width set below is in grid units too and grows
        // with the mark.
        p.scale(_size / 20.0, _size / 20.0);
        // A mark without a colour of its own is drawn in the text colour, so it shows on both themes.
        const QColor c = _visual.color.isValid() ? _visual.color : colorFor(ColorRole::textPrimary);
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        switch (_visual.glyph) {
        case ConnectorGlyph::book:
            p.drawLine(QPointF(10, 5), QPointF(10, 16));
            p.drawPolyline(QPolygonF({QPointF(10, 5), QPointF(6, 4), QPointF(2, 5), QPointF(2, 16), QPointF(6, 15),
                                      QPointF(10, 16), QPointF(14, 15), QPointF(18, 16), QPointF(18, 5),
                                      QPointF(14, 4), QPointF(10, 5)}));
            break;
        case ConnectorGlyph::cloudCheck: {
            QPainterPath cloud;
            cloud.moveTo(5, 16);
            // Angles count counter-clockwise from three o'clock, so a negative sweep runs
            // clockwise. This arc goes from the bottom of the left puff (270) round to its top,
            // the next passes over the middle, the last comes down the right side, and closing the
            // path draws the flat base.
            cloud.arcTo(QRectF(1, 9, 7, 7), 270, -180);
            cloud.arcTo(QRectF(4, 4, 10, 10), 160, -150);
            cloud.arcTo(QRectF(12, 9, 7, 7), 90, -180);
            cloud.closeSubpath();
            p.drawPath(cloud);
            p.drawPolyline(QPolygonF({QPointF(7.5, 12), QPointF(9.5, 14), QPointF(13, 10.5)}));
            break;
        }
        case ConnectorGlyph::table:
            p.drawRoundedRect(QRectF(3, 4, 14, 12), 1.5, 1.5);
            p.drawLine(QPointF(3, 8), QPointF(17, 8));
            p.drawLine(QPointF(3, 12), QPointF(17, 12));
            p.drawLine(QPointF(8, 8), QPointF(8, 16));
            break;
        case ConnectorGlyph::calendar:
        // Both calendars share the frame, the header line and the two rings; the tick is added for
        // calendarCheck alone.
        case ConnectorGlyph::calendarCheck:
            p.drawRoundedRect(QRectF(3, 4.5, 14, 12), 1.5, 1.5);
            p.drawLine(QPointF(3, 8), QPointF(17, 8));
            p.drawLine(QPointF(7, 3), QPointF(7, 6));
            p.drawLine(QPointF(13, 3), QPointF(13, 6));
            if (_visual.glyph == ConnectorGlyph::calendarCheck)
                p.drawPolyline(QPolygonF({QPointF(7, 12), QPointF(9, 14), QPointF(13, 10)}));
            break;
        case ConnectorGlyph::chat: {
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(3, 4, 14, 10), 3, 3);
            p.drawPath(bubble);
            p.drawPolyline(QPolygonF({QPointF(6, 14), QPointF(6, 17), QPointF(9, 14)}));
            break;
        }
        case ConnectorGlyph::bolt:
            p.setBrush(c);
            p.drawPolygon(QPolygonF({QPointF(11, 2), QPointF(4, 11), QPointF(9, 11), QPointF(8, 18), QPointF(16, 8),
                                     QPointF(11, 8)}));
            break;
        case ConnectorGlyph::palette:
            p.drawEllipse(QRectF(3, 3, 14, 14));
            // Set after the outer circle is drawn, so the palette stays an outline while its dots
            // are filled.
            p.setBrush(c);
            for (const QPointF &dot : {QPointF(7, 8), QPointF(10, 6), QPointF(13, 8), QPointF(7.5, 12)})
                p.drawEllipse(dot, 1, 1);
            break;
        case ConnectorGlyph::design:
            p.drawLine(QPointF(4, 16), QPointF(16, 4));
            p.drawRect(QRectF(3, 3, 6, 6));
            p.drawEllipse(QRectF(11, 11, 6, 6));
            break;
        case ConnectorGlyph::brush:
            p.drawLine(QPointF(16, 3), QPointF(9, 11));
            p.setBrush(c);
            p.drawEllipse(QRectF(4, 11, 6, 6));
            break;
        case ConnectorGlyph::clapperboard:
            p.drawRect(QRectF(3, 8, 14, 9));
            p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(3, 5), QPointF(16, 3), QPointF(16.5, 6)}));
            p.drawLine(QPointF(7, 4.5), QPointF(8.5, 7.5));
            p.drawLine(QPointF(11, 4), QPointF(12.5, 7));
            break;
        case ConnectorGlyph::hub:
            // The brush is filled before the first circle, so the centre and the three end dots
            // are solid.
            p.setBrush(c);
            p.drawEllipse(QPointF(10, 10), 2.2, 2.2);
            for (const QPointF &end : {QPointF(10, 3), QPointF(16, 14), QPointF(4, 14)}) {
                p.drawLine(QPointF(10, 10), end);
                p.drawEllipse(end, 1.6, 1.6);
            }
            break;
        }
    }

private:
    ConnectorVisual _visual;
    int _size;
};

// Turns a parameter value into chip text. A string comes out without quotes, a map or list as
// compact JSON such as {"a":1}, and numbers and booleans through the variant's own text.
QString valueText(const QVariant &value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isString())
        return json.toString();
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    // An invalid variant reads as the word null. A valid one that merely has no JSON form gives
    // its own text, which can be empty.
    if (json.isNull() || json.isUndefined())
        return value.isValid() ? value.toString() : u"null"_s;
    return value.toString();
}

} // namespace

// Ids are matched whole after lower-casing, so "Slack" finds the chat mark, and an id added here
// must be written in lower case or it can never match. Some connectors have two spellings that
// lead to the same mark. Unknown and empty ids end at the hub.
ConnectorVisual connectorVisualFor(const QString &connectorId)
{
    const QString id = connectorId.toLower();
    if (id == u"notion")
        return {ConnectorGlyph::book, QColor()};
    if (id == u"google_drive" || id == u"gdrive")
        return {ConnectorGlyph::cloudCheck, QColor(0x34, 0xA8, 0x53)};
    if (id == u"google_sheets" || id == u"gsheets")
        return {ConnectorGlyph::table, QColor(0x0F, 0x9D, 0x58)};
    if (id == u"google_calendar" || id == u"gcalendar")
        return {ConnectorGlyph::calendar, QColor(0x42, 0x85, 0xF4)};
    if (id == u"calendly")
        return {ConnectorGlyph::calendarCheck, QColor(0x00, 0x6B, 0xFF)};
    if (id == u"slack")
        return {ConnectorGlyph::chat, QColor(0x4A, 0x15, 0x4B)};
    if (id == u"zapier")
        return {ConnectorGlyph::bolt, QColor(0xFF, 0x4A, 0x00)};
    if (id == u"canva")
        return {ConnectorGlyph::palette, QColor(0x00, 0xC4, 0xCC)};
    if (id == u"figma")
        return {ConnectorGlyph::design, QColor(0xF2, 0x4E, 0x1E)};
    if (id == u"adobe_express")
        return {ConnectorGlyph::brush, QColor(0xFF, 0x00, 0x00)};
    if (id == u"davinci_resolve" || id == u"premiere_pro" || id == u"after_effects" || id == u"final_cut_pro")
        return {ConnectorGlyph::clapperboard, kIndigo};
    return {ConnectorGlyph::hub, kIndigo};
}

// A null request is replaced by a default one, so _request is never null and the other methods
// read it without a check. The layout has to exist before the first rebuild(), which adds the
// content to it.
ConnectorApprovalCard::ConnectorApprovalCard(QString workspaceId, std::shared_ptr<ConnectorApprovalRequest> request,
                                             Decision onDecision, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)),
      _request(request ? std::move(request) : std::make_shared<ConnectorApprovalRequest>()),
      _onDecision(std::move(onDecision))
{
    setObjectName(u"connectorApprovalCard"_s);
    setAttribute(Qt::WA_StyledBackground, false);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 40));
    setGraphicsEffect(shadow);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(16, 16, 16, 16);
    // The tile gets its colour when it is built, so a theme change needs new content and not just
    // a repaint.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { rebuild(); });
    rebuild();
}

// The border follows the status, not the busy flag. _handleDecision() sets the status before it
// waits for the callback, so the border can already be in the decided colour while the spinner
// turns.
void ConnectorApprovalCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppThemeContext::colors(this);
    QColor border = color_math::withOpacity(kIndigo, 0.35);
    if (_request->status == u"denied")
        border = color_math::withOpacity(colors.error, 0.4);
    else if (_request->status == u"allowed" || _request->status == u"always_allowed")
        border = color_math::withOpacity(colors.success, 0.4);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1.5));
    p.setBrush(colors.surface);
    // The pen is 1.5 wide and reaches 0.75 to each side of the line; the inset of 1 keeps it
    // inside the widget, where it would otherwise be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

// Replaces all content at once, so no label or button has to be kept in step with the request.
// Changes to _request or _busy show in the content only after a call to this.
void ConnectorApprovalCard::rebuild()
{
    if (_content) {
        // A button of the old content may be the one whose click led here: it goes later.
        _content->hide();
        // Losing its parent takes the old content out of the layout now, so it holds no space
        // beside the new content while it waits for deletion.
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    const ConnectorVisual visual = connectorVisualFor(_request->connectorId);

    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The labels and layouts start without a parent; they pass to _content when the header is
    // added to the column, and are deleted with it.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *tile = new TintPanel(visual.color.isValid() ? visual.color : colorFor(ColorRole::textPrimary), 0.15, 0.0, 10);
    tile->setObjectName(u"connectorTile"_s);
    tile->setFixedSize(36, 36);
    auto *tileLayout = new QHBoxLayout(tile);
    // Margins of 8 on each side of the 36-pixel tile leave 20, exactly the glyph's size. Change
    // the three numbers together.
    tileLayout->setContentsMargins(8, 8, 8, 8);
    tileLayout->addWidget(new ConnectorGlyphView(visual, 20));
    header->addWidget(tile, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = new QLabel(_request->connectorName);
    name->setObjectName(u"connectorName"_s);
    style::setClass(name, u"body-md-semibold text-primary"_s);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    nameRow->addWidget(name);
    auto *badge = new QLabel(u"Connector Tool"_s);
    badge->setObjectName(u"connectorBadge"_s);
    style::addClass(badge, u"connector-badge"_s);
    nameRow->addWidget(badge);
    nameRow->addStretch();
    titles->addLayout(nameRow);
    auto *action = new QLabel(_request->action);
    action->setObjectName(u"connectorAction"_s);
    action->setWordWrap(true);
    style::setClass(action, u"body-sm-medium text-secondary"_s);
    titles->addWidget(action);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *description = new QLabel(_request->description);
    description->setObjectName(u"connectorDescription"_s);
    description->setWordWrap(true);
    style::addClass(description, u"connector-description"_s);
    column->addWidget(description);

    if (!_request->parameters.isEmpty()) {
        auto *chips = new QWidget;
        chips->setObjectName(u"parameterChips"_s);
        auto *flow = new FlowLayout(chips, 6, 6);
        const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The map is walked in key order, so the chips are sorted by name: title "Q3" and count 2
        // show as "count: 2", then "title: Q3".
        for (auto it = _request->parameters.cbegin(); it != _request->parameters.cend(); ++it) {
            auto *chip = new QLabel(it.key() + u": "_s + valueText(it.value()));
            chip->setObjectName(u"parameterChip"_s);
            QFont f = mono;
            f.setPixelSize(11);
            chip->setFont(f);
            style::addClass(chip, u"parameter-chip"_s);
            flow->addWidget(chip);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Chips wrap into more rows as the card narrows, so the height depends on the width, and
        // the policy tells the column so.
        policy.setHeightForWidth(true);
        chips->setSizePolicy(policy);
        column->addWidget(chips);
    }

    column->addWidget(buildAnswerArea());
    _layout->addWidget(_content);
    // The border belongs to the card, not to the new content, so the card itself is asked to
    // repaint.
    update();
}

// Builds one of three things: a spinner, a strip with the outcome, or the buttons. The widget has
// no parent until rebuild() adds it to the column.
QWidget *ConnectorApprovalCard::buildAnswerArea()
{
    auto *area = new QWidget;
    area->setObjectName(u"answerArea"_s);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Tested before the status, which is already decided while the callback runs: a theme change
    // at that moment must still show the spinner, not the outcome.
    if (_busy) {
        auto *spinner = new ProgressSpinner(20, 2, ColorRole::primary);
        spinner->setObjectName(u"decisionSpinner"_s);
        row->addWidget(spinner, 0, Qt::AlignCenter);
        return area;
    }
    const QString status = _request->status;
    if (status != u"pending") {
        const bool denied = status == u"denied";
        const ColorRole role = denied ? ColorRole::error : ColorRole::success;
        const QString text = denied ? u"Connector access denied by user."_s
                             : status == u"always_allowed" ? u"Approved (Always Allowed for this workspace)."_s
                                                           : u"Approved for this execution."_s;
        // The area goes by another object name in this state, so a search for answerArea finds
        // nothing once the request is answered.
        area->setObjectName(u"decisionStrip"_s);
        area->setAttribute(Qt::WA_StyledBackground, true);
        style::setClass(area, denied ? u"decision-strip denied"_s : u"decision-strip"_s);
        row->setContentsMargins(10, 8, 10, 8);
        auto *icon = new IconView(denied ? AppIcon::errorCircle : AppIcon::checkCircle, role, 16);
        row->addWidget(icon);
        auto *label = new QLabel(text);
        label->setObjectName(u"decisionText"_s);
        label->setWordWrap(true);
        style::setClass(label, denied ? u"text-error"_s : u"text-success"_s);
        label->setStyleSheet(u"font-size: 12px; font-weight: 600;"_s);
        row->addWidget(label, 1);
        return area;
    }
    struct Choice {
        QString label;
        QString decision;
    };
    // The second string is the value _handleDecision() compares, and also forms the button's
    // object name and style class, such as decision_always_allow. A misspelt value would be taken
    // as a denial.
    const QList<Choice> choices = {
        {u"Deny"_s, u"deny"_s},
        {u"Allow"_s, u"allow"_s},
        {u"Always Allow"_s, u"always_allow"_s},
    };
    QPointer<ConnectorApprovalCard> self(this);
    for (const Choice &choice : choices) {
        auto *button = new QPushButton(choice.label);
        button->setObjectName(u"decision_"_s + choice.decision);
        button->setCursor(Qt::PointingHandCursor);
        style::setClass(button, u"decision "_s + choice.decision);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString decision = choice.decision;
        // The inner coroutine captures nothing and gets the card and the decision as parameters,
        // which live in its own frame. Captures would live in this slot, which goes away with the
        // button that rebuild() drops, possibly before the callback has finished.
        connect(button, &QPushButton::clicked, this, [self, decision] {
            if (!self)
                return;
            // A press has no one to hand an error to: it becomes a diagnostic line.
            [](QPointer<ConnectorApprovalCard> card, QString d) -> QCoro::Task<> {
                try {
                    co_await card->_handleDecision(d);
                } catch (const std::exception &e) {
                    qCWarning(lcIntegrations).noquote() << "Approval decision callback failed:" << e.what();
                }
            }(self, decision);
        });
        row->addWidget(button, 1);
    }
    return area;
}

// For "allow" the card turns busy, the service gets a one-time grant, the status becomes
// "allowed", and the callback is handed "allow", the decision and not the status.
QCoro::Task<> ConnectorApprovalCard::_handleDecision(QString decision)
{
    if (_busy)
        co_return;
    // Taken before the wait, since the card may be gone when the coroutine resumes; members are
    // used after it only if this still points to the card.
    QPointer self = this;
    _busy = true;
    rebuild();
    auto &permissions = ConnectorPermissionService::instance();
    const QString connector = _request->connectorId;
    if (decision == u"always_allow") {
        permissions.grantAlwaysAllow(_workspaceId, connector);
        _request->status = u"always_allowed"_s;
    } else if (decision == u"allow") {
        permissions.grantAllowOnce(_workspaceId, connector);
        _request->status = u"allowed"_s;
    } else {
        permissions.deny(_workspaceId, connector);
        _request->status = u"denied"_s;
    }
    // Copied into the coroutine's frame so that the function and whatever it holds outlive a card
    // destroyed during the wait.
    const auto callback = _onDecision;
    try {
        if (callback)
            co_await callback(decision);
    } catch (...) {
        // The status was set before the callback ran, so this rebuild shows the outcome strip and
        // not the buttons again.
        if (self) {
            _busy = false;
            rebuild();
        }
        throw;
    }
    if (self) {
        _busy = false;
        rebuild();
    }
}
