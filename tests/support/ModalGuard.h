// Window suites never wait for a user: a modal window that opens with no
// test-hook script to answer it and no test awaiting it fails the running
// test at once, naming its title and text, and is closed as a user closing
// it would close it (a message box, No to a question, nothing chosen).
#pragma once

namespace TestSupport {

// Installs the guard over the application object; once per process.
void GuardModalWindows();

// A test that meets a real modal window (RealDialogs.h) awaits it first;
// the guard lets pass as many as are awaited.
void AwaitModal();
void ModalArrived();

}  // namespace TestSupport
