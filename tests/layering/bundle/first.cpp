// Two test files of one folder that both define a Row of their own outside an anonymous namespace.
struct Row
{
    int a;
    int scaled() const { return a * 3; }
};

int first()
{
    return Row{1}.scaled();
}
