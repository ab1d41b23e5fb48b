#include "lib/models/change_notifier.h"
