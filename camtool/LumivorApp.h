#pragma once
// The camera tool's application: its profile, caption and sound set-up, then the main dialog,
// run modally for the whole session.

class CLumivorApp {
public:
    // Returns false: the program ends when the dialog closes.
    bool InitInstance();
};
