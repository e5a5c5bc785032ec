// A library that is no COM server: it exports a function, but none of the four.
extern "C" __attribute__((visibility("default"))) int comTestNothing()
{
    return 42;
}
