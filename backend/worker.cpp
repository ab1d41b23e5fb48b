#include "backend/worker.h"
