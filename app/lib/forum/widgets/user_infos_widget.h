// A user's statistics row: the numbers of poems, questions and comments, each over its
// label, with thin dividers between them.
#pragma once

#include "lib/core/models/user_stats.h"

#include <QList>
#include <QWidget>

// One cell: the value over its label, both painted in the text colour.
class InfoContainer : public QWidget {
    Q_OBJECT
public:
    InfoContainer(QString value, QString label, QWidget *parent = nullptr);

    const QString &value() const { return m_value; }
    const QString &label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    QString m_label;
};

class UserInfosWidget : public QWidget {
    Q_OBJECT
public:
    explicit UserInfosWidget(const UserStats &stats, QWidget *parent = nullptr);

    const UserStats &stats() const { return m_stats; }
    // Poems, questions, comments: in the order shown.
    const QList<InfoContainer *> &cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UserStats m_stats;
    QList<InfoContainer *> m_cells;
};
