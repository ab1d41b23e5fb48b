// The root page's services in the application: the sign-in service above the page,
// the login page, the user's data loading and the real 1.5 s wait.
#pragma once

#include "lib/base/root_page.h"

RootPageServices applicationRootPageServices();
