/*
 * Builds the Projects tab: search, action buttons and list on the left, and in a wide window a
 * detail panel that slides in beside them. The page holds the search text, the criteria, the
 * selection and the split progress _splitT; it passes what the list needs down to ProjectsList and
 * gets taps, facets and state changes back. A tap selects the project in a wide window and opens
 * the result page in a narrow one. refreshLayout derives visibility and geometry from that shared
 * state, so code that changes the selection or the split calls it afterwards. Closing the detail
 * clears the selection only once the split is back at 0.
 */
#include "Workspace/Projects/projects_page.h"

#include "Components/link_opener.h"
#include "Components/vantrel_app_bar.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Utils/web_link.h"
#include "Workspace/Projects/project_hooks.h"
#include "Workspace/Projects/project_sheets.h"
#include "Workspace/Projects/project_widgets.h"
#include "Workspace/Projects/projects_list.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QDesktopServices>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using project_widgets::alpha;

namespace {

// With no identity client registered, find gives null and the user counts as signed out.
bool signedIn()
{
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    return identity && identity->currentUser().has_value();
}

// The class sets the colour and the inline sheet the size and weight. The label has no parent
// until a layout takes it.
QLabel *sized(const QString &text, const QString &classes, int px, int weight = 400)
{
    auto *label = new QLabel(text);
    style::setClass(label, classes);
    label->setStyleSheet(u"font-size: %1px; font-weight: %2;"_s.arg(px).arg(weight));
    return label;
}

// One of the three buttons under the search field; tinted with the gradient-end colour while
// its choice is in force.
class ActionButton final : public QAbstractButton {
public:
    ActionButton(AppIcon icon, const QString &text) : _icon(icon)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        // Set on the widget because sizeHint and the eliding measure with this font, and
        // paintEvent draws with it.
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        setFont(f);
    }
    void setActive(bool active)
    {
        _active = active;
        setProperty("active", active);
        update();
    }
    bool isActive() const { return _active; }
    // 52 is the 17-pixel icon, the 7-pixel gap and 14 pixels on either side. A 60-pixel text asks
    // for 112, of which paintEvent leaves 72 for the text, so nothing is elided at this size.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 52, 42); }
    // Lets the three buttons of the row shrink together in a narrow window; the text is then
    // elided.
    QSize minimumSizeHint() const override { return QSize(60, 42); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors &c = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the one-pixel border covers whole pixels and is not
        // blurred by antialiasing.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor ink = _active ? c.accentGradientEnd : c.textSecondary;
        if (_active) {
            p.setBrush(alpha(c.accentGradientEnd, 0.10));
            p.setPen(QPen(alpha(c.accentGradientEnd, 0.40), 1));
        } else {
            p.setBrush(c.card);
            p.setPen(QPen(c.cardBorder, 1));
        }
        p.drawRoundedRect(box, 12, 12);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 40);
        const int textWidth = fontMetrics().horizontalAdvance(shown);
        // Centres icon, gap and text as one group. At width 160 with a 60-pixel text, left is (160
        // - 84) / 2 = 38, and the text starts 24 further on, at 62.
        const qreal left = (width() - 17 - 7 - textWidth) / 2.0;
        icons::paint(p, QRectF(left, (height() - 17) / 2.0, 17, 17), _icon, ink);
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    AppIcon _icon;
    bool _active = false;
};

} // namespace

// The list panel and the detail panel side by side; the list narrows to 360 pixels as the
// detail slides in.
class SplitLayout final : public QWidget {
public:
    // Takes the list as a child. List, divider and detail are placed by hand in place(), as a
    // layout could not overlap or shift them.
    explicit SplitLayout(QWidget *list) : _list(list)
    {
        list->setParent(this);
        _divider = new QFrame(this);
        style::addClass(_divider, u"divider-v"_s);
        _divider->hide();
    }
    // Takes ownership of the new panel; null just removes the old one. The old one goes by
    // deleteLater because the call can come from a click on its own close button, which must
    // outlive its signal.
    void setDetail(QWidget *detail)
    {
        if (_detail)
            _detail->deleteLater();
        _detail = detail;
        if (detail) {
            detail->setParent(this);
            detail->show();
        }
        place();
    }
    QWidget *detail() const { return _detail; }
    // t runs from 0, list alone, to 1, detail fully open. The page passes 0 in a narrow window,
    // whatever is selected.
    void setState(qreal t, bool selected)
    {
        _t = t;
        _selected = selected;
        place();
    }
    int listWidth() const { return _list->width(); }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        const int w = width();
        const int h = height();
        // Blends the list from full width to the panel width. With 360 for the panel and w = 1200,
        // t = 0.5 gives 360 + 840 * 0.5 = 780, and t = 1 gives 360.
        const int listWidth = (!_selected && _t <= 0) ? w
                                                      : int(ProjectsPage::kPanelWidth + (w - ProjectsPage::kPanelWidth) * (1 - _t));
        // The formula gives at least the panel width, so a widget narrower than that needs the
        // limit.
        _list->setGeometry(0, 0, std::min(listWidth, w), h);
        const bool open = _t > 0;
        _divider->setVisible(open);
        if (open) {
            _divider->setGeometry(listWidth, 0, 1, h);
            _divider->raise();
        }
        if (_detail) {
            _detail->setVisible(open);
            if (open) {
                // The detail starts 60 pixels to the right and moves into place: 30 at t = 0.5, 0
                // at t = 1. Its width ignores the shift, so the right edge is clipped by this
                // widget on the way.
                const int shift = int((1 - _t) * 60);
                _detail->setGeometry(listWidth + 1 + shift, 0, std::max(0, w - listWidth - 1), h);
                motion::effectOf(_detail)->setMotionOpacity(std::clamp(_t, 0.0, 1.0));
            }
        }
    }

    QWidget *_list;
    QFrame *_divider = nullptr;
    QPointer<QWidget> _detail;
    qreal _t = 0;
    bool _selected = false;
};

ProjectsPage::ProjectsPage(QWidget *parent)
    : QWidget(parent)
{
    _frame = new PageFrame(this, u"ProjectsPage"_s,
                           {.title = {}, .body = PageFrame::Body::fixed, .bar = new VantrelAppBar(false)});
    QVBoxLayout *layout = _frame->body();

    _splitAnimController = new QVariantAnimation(this);
    _splitAnimController->setStartValue(0.0);
    _splitAnimController->setEndValue(1.0);
    _splitAnimController->setDuration(kSplitMs);
    _splitAnimController->setEasingCurve(QEasingCurve::InOutCubic);
    // Only steps of a running animation move the split. Values reported while it is stopped, for
    // instance from setting its duration, are dropped. The refresh on each step resizes both
    // panels.
    connect(_splitAnimController, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (_splitAnimController->state() != QAbstractAnimation::Running)
            return;
        _splitT = value.toReal();
        refreshLayout();
    });

    _body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // Creates _list, _title and _filterButton as well, so it has to come before the connections to
    // _list and before the first refreshLayout.
    _listPanel = _buildListPanel();
    connect(_list, &ProjectsList::stateChanged, this, &ProjectsPage::showListState);
    connect(_frame, &PageFrame::retryRequested, _list, &ProjectsList::retry);
    _split = new SplitLayout(_listPanel);
    bodyLayout->addWidget(_split);
    // The body and the signed-out notice share the frame's layout; refreshLayout shows exactly one
    // of them.
    layout->addWidget(_body, 1);
    _signedOut = buildSignedOut();
    layout->addWidget(_signedOut, 1);

    // A child of the page and in no layout, so that it floats over the list; refreshLayout places
    // and raises it.
    _newProject = new GradientPill(u"New Project"_s, AppIcon::plus, 24, this);
    _newProject->setObjectName(u"projectsNewProject"_s);
    _newProject->setMinimumWidth(170);
    connect(_newProject, &QAbstractButton::clicked, this, [this] { openNewProject(); });

    // Signing in or out changes which of the two views is shown, so the layout is worked out
    // again.
    if (auto *identity = engine::Engine::instance().find<engine::IdentityClient>())
        connect(identity, &engine::IdentityClient::authStateChanged, this, [this] { refreshLayout(); });
    // The first pass also brings in the list's present state, which was set before stateChanged
    // was connected.
    refreshLayout();
}

QWidget *ProjectsPage::buildSignedOut()
{
    auto *box = new QWidget;
    box->setObjectName(u"projectsSignedOut"_s);
    auto *column = new QVBoxLayout(box);
    auto *text = new QLabel(u"Please login to view projects"_s);
    style::setClass(text, u"body-md text-secondary"_s);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return box;
}

// Fills members that the rest of the page relies on: the title, the search field, the filter
// button and the list. The panel is returned without a parent; SplitLayout takes it.
QWidget *ProjectsPage::_buildListPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(u"projectsListPanel"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 0);
    column->setSpacing(14);

    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(4);
    _title = sized(u"Your Projects"_s, u"text-primary"_s, 28, 700);
    _title->setObjectName(u"projectsTitle"_s);
    headerColumn->addWidget(_title);
    headerColumn->addWidget(sized(u"Manage and track your content."_s, u"text-secondary"_s, 13));
    column->addWidget(header);
    motion::entrance(header, 0, 400, -0.1);

    auto *search = new RoundedPanel(14);
    search->setObjectName(u"projectsSearch"_s);
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(14, 0, 14, 0);
    searchRow->setSpacing(10);
    searchRow->addWidget(new IconView(AppIcon::search, ColorRole::textTertiary, 20));
    _searchController = new QLineEdit;
    _searchController->setObjectName(u"projectsSearchField"_s);
    _searchController->setPlaceholderText(u"Search projects..."_s);
    style::addClass(_searchController, u"bare"_s);
    _searchController->setStyleSheet(u"font-size: 14px; padding: 13px 0px;"_s);
    searchRow->addWidget(_searchController, 1);
    // Connected before _list is created further down, hence the check.
    connect(_searchController, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        if (_list)
            _list->setQuery(_query);
    });
    column->addWidget(search);
    motion::entrance(search, 60, 400, 0);

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *sort = new ActionButton(AppIcon::chevronDown, u"Sort"_s);
    sort->setObjectName(u"projectsSort"_s);
    // A slot cannot wait for a coroutine, so the sheet runs detached, with a name to identify the
    // task. The filter and link buttons do the same.
    connect(sort, &QAbstractButton::clicked, this, [this] {
        detached_task::runDetached(_showSortOptions(), u"ProjectsPage._showSortOptions"_s);
    });
    auto *filter = new ActionButton(AppIcon::settings, u"Filter"_s);
    filter->setObjectName(u"projectsFilter"_s);
    // Kept because refreshFilterButton changes its text and tint as the criteria change.
    _filterButton = filter;
    connect(filter, &QAbstractButton::clicked, this, [this] {
        detached_task::runDetached(_showFilterSheet(), u"ProjectsPage._showFilterSheet"_s);
    });
    auto *link = new ActionButton(AppIcon::link, u"Open link"_s);
    link->setObjectName(u"projectsOpenLink"_s);
    connect(link, &QAbstractButton::clicked, this, [this] {
        detached_task::runDetached(join(), u"ProjectsPage.join"_s);
    });
    for (QWidget *button : {static_cast<QWidget *>(sort), static_cast<QWidget *>(filter), static_cast<QWidget *>(link)})
        row->addWidget(button, 1);
    column->addWidget(buttons);
    motion::entrance(buttons, 100, 400, 0);

    _list = new ProjectsList;
    // Passed as a function that builds the view on demand. It captures nothing, so it does not
    // depend on the page.
    _list->setEmptyView([] {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget;
        style::addClass(body, u"page-body"_s);
        auto *c = new QVBoxLayout(body);
        c->setContentsMargins(0, 24, 0, 100);
        c->setSpacing(10);
        // A function instead of a colour, so that the theme is read at the time of the call.
        const auto accent = [] { return AppThemeContext::colors().primary; };
        c->addWidget(new IconTile(AppIcon::folder, [] { return AppThemeContext::colors().textTertiary; }, 80, 40, 40), 0,
                     Qt::AlignHCenter);
        auto *title = sized(u"No projects yet"_s, u"text-primary"_s, 18, 600);
        title->setAlignment(Qt::AlignHCenter);
        c->addWidget(title);
        auto *hint = sized(u"Create your first project\nto get started."_s, u"text-secondary"_s, 14);
        hint->setAlignment(Qt::AlignHCenter);
        c->addWidget(hint);
        c->addSpacing(12);
        auto *how = new RoundedPanel(18);
        how->setObjectName(u"projectsHowItWorks"_s);
        auto *steps = new QVBoxLayout(how);
        steps->setContentsMargins(18, 16, 18, 16);
        steps->setSpacing(0);
        steps->addWidget(sized(u"How it works"_s, u"text-primary"_s, 14, 600));
        steps->addSpacing(12);
        const std::pair<AppIcon, QString> kSteps[] = {
            {AppIcon::plus, u"Tap \"New Project\", describe what you want to create"_s},
            {AppIcon::forum, u"Answer a few quick follow-up questions to tailor the output"_s},
            {AppIcon::sparkles, u"VantrelAI generates your post, reel, carousel, or video"_s},
            {AppIcon::folder, u"Everything is saved here \u2014 tap any card to view or share"_s},
        };
        // The bounds follow kSteps: four rows, with connectors only between them, which makes
        // three. A fifth step needs both numbers raised.
        for (int i = 0; i < 4; ++i) {
            auto *stepRow = new QHBoxLayout;
            stepRow->setSpacing(12);
            stepRow->addWidget(new IconTile(kSteps[i].first, accent, 30, 14, 15));
            auto *text = sized(kSteps[i].second, u"text-secondary"_s, 13);
            text->setWordWrap(true);
            stepRow->addWidget(text, 1);
            steps->addLayout(stepRow);
            if (i < 3) {
                auto *connector = new QFrame;
                style::addClass(connector, u"divider-v"_s);
                connector->setFixedHeight(20);
                auto *line = new QHBoxLayout;
                line->setContentsMargins(14, 0, 0, 0);
                line->addWidget(connector);
                line->addStretch();
                steps->addLayout(line);
            }
        }
        c->addWidget(how);
        c->addStretch();
        scroll->setWidget(body);
        return scroll;
    });
    // Kept for the filter and sort sheets, which are given the facets of the latest list when they
    // open.
    connect(_list, &ProjectsList::facetsChanged, this, [this](const projects::ProjectFacets &facets) { _facets = facets; });
    // The width is checked at the moment of the tap, so the same card can open either way after a
    // resize.
    connect(_list, &ProjectsList::projectTapped, this, [this](const QJsonObject &project, const QString &id) {
        if (wide())
            _selectProject(project, id);
        else
            _openProject(project);
    });
    column->addWidget(_list, 1);
    return panel;
}

// Measures the whole window, not the page, which can be narrower when something stands beside it.
bool ProjectsPage::wide() const
{
    return isWide(window()->width());
}

qreal ProjectsPage::splitValue() const
{
    return _splitT;
}

// Applies the current sign-in, width, selection and split to the widgets. It can run at any time
// and often does: on each resize and each animation step.
void ProjectsPage::refreshLayout()
{
    const bool in = signedIn();
    _body->setVisible(in);
    _signedOut->setVisible(!in);
    const bool isWideNow = wide();
    const bool selection = hasSelection();
    if (_list) {
        _list->setWideLayout(isWideNow);
        _list->setSelectedId(_selectedProjectId);
    }
    // A narrow window shows the list alone but leaves _splitT and the selection untouched, so the
    // detail is back as soon as the window is wide again.
    const qreal t = isWideNow ? splitValue() : 0.0;
    _split->setState(t, isWideNow && selection);
    if (_listPanel->layout())
        _listPanel->layout()->setContentsMargins(isWideNow ? 16 : 20, 20, isWideNow ? 16 : 20, 0);
    // Replaces the whole sheet given in sized(), so size and weight must both be repeated.
    _title->setStyleSheet(u"font-size: %1px; font-weight: 700; letter-spacing: -0.5px;"_s
                              .arg(isWideNow && selection ? 20 : 28));
    // Hidden beside an open detail, where it would float over that panel.
    _newProject->setVisible(in && !(isWideNow && selection));
    showListState();
    // Placed 24 pixels from the bottom right corner and at least 170 by 48. On a page of 1000 by
    // 700 that smallest size lands at 806, 628.
    const QSize hint = _newProject->sizeHint().expandedTo(QSize(170, 48));
    _newProject->setGeometry(width() - hint.width() - 24, height() - hint.height() - 24, hint.width(), hint.height());
    _newProject->raise();
    refreshFilterButton();
}

// The list's first load and a load that failed with nothing to show take the whole body; the
// list's empty and no-match views stand under the search and the actions, which stay at hand
// (a shared project is joined from there).
void ProjectsPage::showListState()
{
    // Each branch first asks what the frame already shows, because refreshLayout comes here on
    // each resize and animation step, and a view that is up need not be set up again. When signed
    // out, the last branch takes down a loading or error view, so that the sign-in notice can be
    // seen.
    const ProjectsList::State state = _list->state();
    if (signedIn() && state == ProjectsList::State::loading) {
        if (_frame->loadState() != PageFrame::LoadState::loading)
            _frame->showLoading();
    } else if (signedIn() && state == ProjectsList::State::failed) {
        if (_frame->loadState() != PageFrame::LoadState::error)
            _frame->showError(u"Failed to load projects."_s);
    } else if (_frame->loadState() != PageFrame::LoadState::idle) {
        _frame->showContent();
    }
}

void ProjectsPage::refreshFilterButton()
{
    const int n = _criteria.activeFilterCount();
    // The cast holds because _buildListPanel stores an ActionButton here.
    auto *button = static_cast<ActionButton *>(_filterButton);
    button->setText(n > 0 ? u"Filter (%1)"_s.arg(n) : u"Filter"_s);
    // setText leaves the accessible name from the constructor as it was, so the new count has to
    // be set there too.
    button->setAccessibleName(button->text());
    button->setActive(n > 0);
}

// The way in for both sheets: it keeps the page's copy, the list's copy and the count on the
// button in step.
void ProjectsPage::setCriteria(const projects::ListCriteria &criteria)
{
    _criteria = criteria;
    _list->setCriteria(_criteria);
    refreshFilterButton();
}

// Shows the project in the side panel. The split runs only if it is not fully open yet; with a
// detail already open, another card just swaps the content. With reduced motion the split jumps to
// 1.
void ProjectsPage::_selectProject(const QJsonObject &project, const QString &id)
{
    if (!signedIn())
        return;
    _selectedProject = project;
    _selectedProjectId = id;
    // Built once from the tapped record; a later reload of the list does not rebuild it.
    _split->setDetail(_buildDetailContent(project));
    if (animations::reducedMotion()) {
        _splitT = 1.0;
    } else if (_splitT < 1.0) {
        _splitAnimController->stop();
        _splitAnimController->setDuration(kSplitMs);
        _splitAnimController->setDirection(QAbstractAnimation::Forward);
        _splitAnimController->start();
        _splitAnimController->setCurrentTime(int(_splitT * kSplitMs));
    }
    refreshLayout();
}

void ProjectsPage::_closeDetail()
{
    if (!hasSelection())
        return;
    QPointer self = this;
    // The panel stays, shrinking and fading, until the reverse run ends.
    const auto finish = [self] {
        if (!self || self->_splitT > 0.0)
            return;
        self->_selectedProject.reset();
        self->_selectedProjectId.reset();
        self->_split->setDetail(nullptr);
        self->refreshLayout();
    };
    // Without motion, or with the split still at 0, there is nothing to animate and the selection
    // is cleared at once.
    if (animations::reducedMotion() || _splitT <= 0.0) {
        _splitAnimController->stop();
        _splitT = 0.0;
        finish();
        return;
    }
    _splitAnimController->stop();
    _splitAnimController->setDuration(kSplitMs);
    _splitAnimController->setDirection(QAbstractAnimation::Backward);
    // Sets the split to exactly 0 before finish, which would otherwise return at its own check.
    connect(_splitAnimController, &QVariantAnimation::finished, this, [self, finish] {
        if (self)
            self->_splitT = 0.0;
        finish();
    }, Qt::SingleShotConnection);
    _splitAnimController->start();
    _splitAnimController->setCurrentTime(int(_splitT * kSplitMs));
}

// Returns a panel without a parent, which SplitLayout takes over. Its content is the embedded
// result page, the stored text when that page cannot be created, or a notice for a project with
// nothing generated.
QWidget *ProjectsPage::_buildDetailContent(const QJsonObject &project)
{
    auto *panel = new QWidget;
    panel->setObjectName(u"projectsDetail"_s);
    style::addClass(panel, u"page-body"_s);
    auto *stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget *content = nullptr;
    if (projects::isGenerated(project)) {
        pages::PageArgs args;
        // The page arguments travel as QVariant values, so each JSON record is turned into a map.
        QVariantList records;
        for (const QJsonObject &record : projects::resultRecords(project))
            records << record.toVariantMap();
        const QString source = project.value(u"_source"_s).toString();
        // Same arguments as in _openProject, plus "embedded", which tells the result page that it
        // stands inside this panel. A record without "_source" counts as one of the user's
        // projects.
        args.extra = {{u"contentType"_s, QVariant::fromValue(projects::contentTypeFromData(project))},
                      {u"variantRecords"_s, records},
                      {u"source"_s, source.isEmpty() ? QString::fromLatin1(projects::kUserProjects) : source},
                      {u"embedded"_s, true}};
        content = pages::create(u"ZodezerOvudResultPage"_s, args);
        if (!content) {
            // Without the result screen in this build: the stored text, read-only.
            content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(24, 24, 24, 24);
            column->setSpacing(10);
            QString name = projects::asText(project.value(u"project_name"_s));
            auto *title = sized(name.isEmpty() ? u"Untitled Project"_s : name, u"text-primary"_s, 18, 700);
            title->setWordWrap(true);
            column->addWidget(title);
            column->addWidget(sized(projects::contentTypeFromData(project).label, u"text-tertiary"_s, 12));
            auto *text = new QTextBrowser;
            text->setObjectName(u"projectsDetailText"_s);
            // Together with setPlainText this keeps the result passive: markup shows as typed
            // characters, and a click does not navigate the browser.
            text->setOpenLinks(false);
            text->setPlainText(projects::asText(project.value(u"result_text"_s)));
            style::addClass(text, u"bare"_s);
            column->addWidget(text, 1);
            const QString video = projects::asText(project.value(u"video_url"_s)).trimmed();
            // The button is added only for text that passes as a web link; an empty or different
            // value leaves it out.
            if (web_link::isWebLink(video)) {
                auto *open = new QPushButton(u"Open video"_s);
                open->setObjectName(u"projectsOpenVideo"_s);
                style::setClass(open, u"small primary"_s);
                // The button itself is the context, so the connection ends with it; video is a
                // local variable and is captured by value.
                connect(open, &QPushButton::clicked, open, [open, video] { link_opener::openLink(open, video, link_opener::Kind::file); });
                column->addWidget(open, 0, Qt::AlignLeft);
            }
        }
    } else {
        content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(12);
        column->addStretch();
        column->addWidget(new IconTile(AppIcon::history, [] { return AppThemeContext::colors().textTertiary; }, 72, 32, 36), 0,
                          Qt::AlignHCenter);
        QString name = projects::asText(project.value(u"project_name"_s));
        auto *title = sized(name.isEmpty() ? u"Untitled Project"_s : name, u"text-primary"_s, 17, 700);
        title->setAlignment(Qt::AlignHCenter);
        title->setWordWrap(true);
        column->addWidget(title);
        auto *hint = sized(u"This project is still being generated.\nCheck back shortly or start a new one."_s,
                           u"text-secondary"_s, 13);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        auto *button = new GradientButton(u"New Project"_s, [this] { openNewProject(); });
        button->setObjectName(u"projectsDetailNewProject"_s);
        button->setMaximumWidth(320);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch();
    }
    stack->addWidget(content);

    // Not in the layout, so that it can lie over the content; Corner below keeps it in place.
    auto *close = new QToolButton(panel);
    close->setObjectName(u"projectsDetailClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, ColorRole::textPrimary));
    close->setIconSize(QSize(18, 18));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    style::addClass(close, u"projects-detail-close"_s);
    connect(close, &QToolButton::clicked, this, [this] { _closeDetail(); });
    // Kept at the top right corner whatever the panel's size.
    class Corner final : public QObject {
    public:
        // The panel is its parent and deletes it, so nobody has to keep the pointer returned by
        // new.
        Corner(QWidget *panel, QWidget *button) : QObject(panel), _button(button) { panel->installEventFilter(this); }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Show is handled besides Resize so that the button is placed and on top whenever the
            // panel appears. In a panel 800 wide its left edge is at 800 - 36 - 14 = 750.
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                auto *panel = static_cast<QWidget *>(watched);
                _button->move(panel->width() - _button->width() - 14, 14);
                _button->raise();
            }
            // Only watches: false lets the panel handle the event as usual.
            return false;
        }
    private:
        QWidget *_button;
    };
    new Corner(panel, close);
    motion::entrance(content, 0, 280, 0);
    return panel;
}

void ProjectsPage::_openProject(const QJsonObject &project)
{
    if (!signedIn())
        return;
    // The narrow layout has no panel for the notice that _buildDetailContent shows, so a message
    // says it and no page opens.
    if (!projects::isGenerated(project)) {
        showVSnackBar(this, u"This project is still being generated \u2014 check back shortly."_s);
        return;
    }
    pages::PageArgs args;
    QVariantList records;
    for (const QJsonObject &record : projects::resultRecords(project))
        records << record.toVariantMap();
    const QString source = project.value(u"_source"_s).toString();
    args.extra = {{u"contentType"_s, QVariant::fromValue(projects::contentTypeFromData(project))},
                  {u"variantRecords"_s, records},
                  {u"source"_s, source.isEmpty() ? QString::fromLatin1(projects::kUserProjects) : source}};
    project_widgets::openPageDetached(this, u"ZodezerOvudResultPage"_s, args);
}

// The sheet can outlive the page, so the callback goes through a QPointer and does nothing once
// the page is gone.
QCoro::Task<> ProjectsPage::_showFilterSheet()
{
    QPointer self = this;
    // Named, not built inside the co_await: GCC 12 would destroy such a temporary twice.
    std::function<void(const projects::ListCriteria &)> onApply = [self](const projects::ListCriteria &applied) {
        if (self) {
            projects::ListCriteria next = applied;
            // The filter sheet does not decide the sort: the page's present option replaces
            // whatever came back with the filters.
            next.sort = self->_criteria.sort;
            self->setCriteria(next);
        }
    };
    co_await projects::showFilterSheet(this, _criteria, _facets, std::move(onApply));
}

QCoro::Task<> ProjectsPage::_showSortOptions()
{
    QPointer self = this;
    std::function<void(const QString &)> onChoose = [self](const QString &option) {
        if (self) {
            // Starts from the criteria in force when the option is chosen and changes only the
            // sort, so the filters stay.
            projects::ListCriteria next = self->_criteria;
            next.sort = option;
            self->setCriteria(next);
        }
    };
    co_await projects::showSortOptions(this, _criteria.sort, _facets.hasDuration, std::move(onChoose));
}

QCoro::Task<> ProjectsPage::join()
{
    QPointer self = this;
    const bool joined = co_await project_hooks::openJoinSheet(this);
    // The page may have been destroyed while the sheet was open, so self is tested before any
    // member is read. A sheet left without joining changes nothing and needs no reload.
    if (self && joined && self->_list)
        self->_list->reload();
}

void ProjectsPage::openNewProject()
{
    project_widgets::openPageDetached(this, u"PlatformPickerPage"_s);
}

void ProjectsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshLayout();
}

// A spontaneous show comes from the window system, as when a minimised window is restored, and
// does not reload.
void ProjectsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshLayout();
    // Back on the tab, or first shown after the list loaded while hidden (the shell builds its
    // tabs at once): projects made elsewhere since then show up (the cached list stays meanwhile).
    if (!event->spontaneous() && (_shownBefore || !_list->isLoading()))
        _list->reload();
    // Set after the test above, so that the first show leaves a load still in progress alone,
    // while later shows do reload.
    _shownBefore = true;
}
