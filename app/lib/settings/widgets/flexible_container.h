// The one card frame of the settings page: the text colour at 5 % opacity with a border
// of it at 6 %, corner radius 16, painted (no style sheet), around its content.
#pragma once

#include <QMargins>
#include <QWidget>

class FlexibleContainer : public QWidget {
    Q_OBJECT
public:
    explicit FlexibleContainer(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // The margin around the painted frame; kPagePadding unless a row of cards asks for less.
    void setOuterMargins(const QMargins &margins);
    const QMargins &outerMargins() const { return m_outer; }
    // The painted frame inside the outer margin.
    QRect frameRect() const;

    static constexpr qreal kRadius = 16;
    static constexpr qreal kFillOpacity = 0.05;
    static constexpr qreal kBorderOpacity = 0.06;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    QMargins m_outer;
};
