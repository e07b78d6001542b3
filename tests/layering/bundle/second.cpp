struct Row
{
    double a, b;
    double scaled() const { return a * b + 2; }
};

double second()
{
    return Row{1, 2}.scaled();
}
