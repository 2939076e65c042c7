#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// A column of many rows that builds only the rows in or near the view of the scroll areas
// around it, and deletes those that leave it but the one holding the focus: a day may hold
// thousands of posts. A row not built yet counts with the mean height of the rows measured so
// far (the estimate before any). Tab walks the built rows in their order.
class LazyColumn final : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(int row, QWidget *parent)>;

    LazyColumn(int count, Builder builder, int estimate, int spacing, QWidget *parent = nullptr);

    int count() const { return int(_rows.size()); }
    int builtCount() const;
    QWidget *rowWidget(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Row {
        QPointer<QWidget> widget;
        int height = -1;   // measured; -1 while never built
        int width = -1;    // measured at
        bool stale = false;
    };
    void schedule();
    void fill();
    void watchAncestors();
    void placeInTabOrder(int row);
    void buildRow(int row, int width);
    QRect viewArea() const;
    int heightOf(const Row &row) const;
    int measure(QWidget *widget) const;
    // Takes the row's height at this width into the row and the mean.
    void remeasure(Row &row, int width);

    Builder _builder;
    int _estimate;
    int _spacing;
    std::vector<Row> _rows;
    qint64 _measuredSum = 0;
    int _measuredCount = 0;
    int _total = 0;
    int _minimumWidth = 0;
    bool _pending = false;
    bool _shownFilled = false;   // filled once since it was first shown in a shown window
    int _focusing = -1;   // the row Tab is moving to, kept while it is placed
    QList<QPointer<QWidget>> _watched;
};
