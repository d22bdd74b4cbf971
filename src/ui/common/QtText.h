#pragma once
// The windows use the one text conversion of the layers below them.
#include "settings/QtText.h"
