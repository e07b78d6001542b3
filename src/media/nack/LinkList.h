#pragma once

// The intrusive doubly linked list of the retransmission client's pending-request book: oldest entry
// at the head. A node is linked into at most one list; unlinking leaves it to the caller to delete.

template <typename T>
class ILinkListNode
{
public:
    virtual T *value() const = 0;
    virtual ILinkListNode *previous() const = 0;
    virtual ILinkListNode *next() const = 0;
    virtual ~ILinkListNode() = default;
};

template <typename T>
class ILinkListBasicNode
{
public:
    virtual T value() const = 0;
    virtual ILinkListBasicNode *previous() const = 0;
    virtual ILinkListBasicNode *next() const = 0;
    virtual ~ILinkListBasicNode() = default;
};

template <typename Node>
class LinkList;

// A node that owns the T it points at.
template <typename T>
class LinkListNode : public ILinkListNode<T>
{
public:
    explicit LinkListNode(T *item) : m_value(item) {}
    ~LinkListNode() override { delete m_value; }
    LinkListNode(const LinkListNode &) = delete;
    LinkListNode &operator=(const LinkListNode &) = delete;

    T *value() const override { return m_value; }
    LinkListNode *previous() const override { return m_previous; }
    LinkListNode *next() const override { return m_next; }
    // Puts another item in the node (the old one is deleted).
    void replace(T *item)
    {
        if (item != m_value)
            delete m_value;
        m_value = item;
    }

private:
    friend class LinkList<LinkListNode>;
    T *m_value = nullptr;
    LinkListNode *m_previous = nullptr;
    LinkListNode *m_next = nullptr;
};

// A node that holds its T by value.
template <typename T>
class LinkListBasicNode : public ILinkListBasicNode<T>
{
public:
    explicit LinkListBasicNode(T item) : m_value(item) {}

    T value() const override { return m_value; }
    LinkListBasicNode *previous() const override { return m_previous; }
    LinkListBasicNode *next() const override { return m_next; }

private:
    friend class LinkList<LinkListBasicNode>;
    T m_value;
    LinkListBasicNode *m_previous = nullptr;
    LinkListBasicNode *m_next = nullptr;
};

template <typename Node>
class LinkList
{
public:
    LinkList() = default;
    ~LinkList() { clear(); }
    LinkList(const LinkList &) = delete;
    LinkList &operator=(const LinkList &) = delete;

    Node *head() const { return m_head; }
    Node *tail() const { return m_tail; }
    bool isEmpty() const { return !m_head; }

    void append(Node *node)
    {
        node->m_previous = m_tail;
        node->m_next = nullptr;
        if (m_tail)
            m_tail->m_next = node;
        else
            m_head = node;
        m_tail = node;
    }

    void prepend(Node *node)
    {
        node->m_next = m_head;
        node->m_previous = nullptr;
        if (m_head)
            m_head->m_previous = node;
        else
            m_tail = node;
        m_head = node;
    }

    // Links node in front of before (at the tail when before is null).
    void insertBefore(Node *before, Node *node)
    {
        if (!before) {
            append(node);
            return;
        }
        if (before == m_head) {
            prepend(node);
            return;
        }
        node->m_previous = before->m_previous;
        node->m_next = before;
        before->m_previous->m_next = node;
        before->m_previous = node;
    }

    void unlink(Node *node)
    {
        if (node->m_previous)
            node->m_previous->m_next = node->m_next;
        else
            m_head = node->m_next;
        if (node->m_next)
            node->m_next->m_previous = node->m_previous;
        else
            m_tail = node->m_previous;
        node->m_previous = node->m_next = nullptr;
    }

    // Unlinks and deletes every node.
    void clear()
    {
        while (Node *node = m_head) {
            unlink(node);
            delete node;
        }
    }

private:
    Node *m_head = nullptr;
    Node *m_tail = nullptr;
};
