/*
 * Builds the page shown for a location no route can serve: a widget with 24-pixel margins holding
 * one centred, word-wrapped label. The router-state overload passes the state's error to the
 * string overload.
 */
#include "lib/routes/route_pages.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *centredText(const QString &text, const QString &objectName, const QString &textStyle, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Plain text keeps an error string that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("textStyle", textStyle);
    return label;
}

} // namespace

QWidget *routeErrorPage(const QString &error)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("routeErrorPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    // For example, an error of "/x" gives the text "Route /x not found".
    layout->addWidget(centredText(QStringLiteral("Route ") + error + QStringLiteral(" not found"), QStringLiteral("routeErrorText"),
                                  QStringLiteral("titleMedium"), page));
    return page;
}

QWidget *routeErrorPage(const router::RouterState &state)
{
    return routeErrorPage(state.error);
}
