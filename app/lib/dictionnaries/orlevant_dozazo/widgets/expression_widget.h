// The card of a set expression and its details sheet (translations with examples,
// synonyms and antonym, save and share).
#pragma once

#include "lib/models/expression.h"

#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QVBoxLayout;
namespace entry_parts { class ActionChip; }

class ExpressionWidget : public QFrame {
    Q_OBJECT
public:
    explicit ExpressionWidget(std::shared_ptr<Expression> expression, QWidget *parent = nullptr);

    const std::shared_ptr<Expression> &expression() const { return m_expression; }

    // Opens the details sheet of the expression on the root navigator.
    static void showDetailsSheet(QWidget *context, std::shared_ptr<Expression> expression);
    // The shared text, without the web-site link.
    static QString _getShareText(const Expression &expression);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();

    std::shared_ptr<Expression> m_expression;
    QLabel *m_word = nullptr;
    QLabel *m_translation = nullptr;
    QColor m_builtColor;
};

// The content of the details sheet; it redraws its save chip after a save or removal.
class ExpressionDetails : public QWidget {
    Q_OBJECT
public:
    explicit ExpressionDetails(std::shared_ptr<Expression> expression, QWidget *parent = nullptr);

    entry_parts::ActionChip *saveChip() const { return m_save; }
    entry_parts::ActionChip *shareChip() const { return m_share; }
    // True while a save waits for the back end.
    bool isSaving() const { return m_saving; }

private:
    void refreshSaveChip();
    void onSaveTapped();

    std::shared_ptr<Expression> m_expression;
    entry_parts::ActionChip *m_save = nullptr;
    entry_parts::ActionChip *m_share = nullptr;
    bool m_saving = false;
};
