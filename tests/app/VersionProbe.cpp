// An executable that carries a file version block, for the tests that read it back.
int main() {
    return 0;
}
