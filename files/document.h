// The value tree of a configuration file (filled in by the file-format work).
#pragma once
