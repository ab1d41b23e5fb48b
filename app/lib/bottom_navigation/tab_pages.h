// The widget of each tab page, made anew at each visit. Pages not built yet show a
// plain page with their title.
#pragma once

#include "lib/bottom_navigation/tab_bloc.h"

#include <QWidget>

QWidget *createTabPage(TabPage page);
// The title the placeholder of the page shows.
QString tabPageTitle(TabPage page);
