// Text converter: what the start-up needs of it so far.
#pragma once

// Start check 9: loads the converter's error names WDM.ERR; true on success.
bool LoadConverterErrorFile();
