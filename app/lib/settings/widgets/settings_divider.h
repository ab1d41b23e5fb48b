// The thin grey line between the rows of a settings card (painted).
#pragma once

#include <QWidget>

class SettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDivider(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {1, 9}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
