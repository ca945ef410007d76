#include "request_parse.h"
