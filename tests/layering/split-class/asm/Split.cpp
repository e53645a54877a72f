// Half of a class whose other half is defined in main/: the folder check must find it.
// Never compiled: only read by scripts/check-class-folders.py.
int Split::Lower()
{
    return 1;
}
