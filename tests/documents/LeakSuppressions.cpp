// Qt PDF keeps the loader of a file it could not read until the process ends; the editor
// opens broken files on purpose in these tests.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Pdf.so\n";
}
