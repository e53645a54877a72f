// The other half of the class defined in asm/.
int Split::Upper()
{
    return Lower() + 1;
}
