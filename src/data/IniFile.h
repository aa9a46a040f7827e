#pragma once
// The INI layer of the data files: its text rules (IniText), the model (IniModel) and the files
// on disk (DataFiles).
#include "data/DataFiles.h"
#include "data/IniModel.h"
#include "data/IniText.h"
