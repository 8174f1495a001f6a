// Links one floor of the core whole, with only the floors under it.
int main() { return 0; }
