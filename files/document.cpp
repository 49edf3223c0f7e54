#include "files/document.h"
